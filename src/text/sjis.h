// Shift-JIS (code page 932) text: conversion to and from UTF-8, and the
// editing rules of the name entry.
//
// The game's texts are Shift-JIS bytes; fonts and input methods speak UTF-8.
// Everything here is pure (no window, no font), so tests and fuzzers can call
// it directly. Every backend shares it. How many bytes a character takes
// follows platform::is_sjis_lead_byte (platform.h), the one rule for it.
#pragma once

#include <cstddef>
#include <string>

namespace sjis {

// Converts `length` bytes of Shift-JIS to UTF-8 into `utf8`. False when a
// byte or pair has no character (0x80, 0xA0, an unassigned row, a lead byte
// at the end); `utf8` then holds the text converted before it.
bool to_utf8(const char* text, std::size_t length, std::string* utf8);

// Converts UTF-8 to Shift-JIS into `text`. False when a character has no
// Shift-JIS form (an emoji, for instance) or the UTF-8 is malformed; `text`
// then holds the text converted before it.
bool from_utf8(const char* utf8, std::size_t length, std::string* text);

// For drawing: like to_utf8, but every byte that has no character shows as
// U+FFFD and the conversion goes on after it, so nothing vanishes unseen.
std::string to_utf8_for_display(const char* text, std::size_t length);

// The Shift-JIS byte length (1 or 2) of the UTF-8 character at the start of
// `utf8`, and in *utf8_bytes its UTF-8 length. -1 when the character has no
// Shift-JIS form or the UTF-8 is malformed (*utf8_bytes then tells how many
// bytes to skip, at least 1), 0 at the end of the text.
int char_length(const char* utf8, std::size_t length, std::size_t* utf8_bytes);

// Name entry: appends typed UTF-8 text to the Shift-JIS `name`, character by
// character, while the name stays within `max_bytes`. A character that would
// pass the limit, or that Shift-JIS cannot hold, is refused whole, and the
// rest of the typed text after it is dropped too, so the name never holds a
// gapped piece of what was typed. True when every character was taken.
bool append_typed_text(std::string* name, const char* utf8, std::size_t max_bytes);

// Name entry: removes the last whole character of the Shift-JIS `name` (both
// bytes of a double-byte one). Nothing happens to an empty name.
void erase_last_character(std::string* name);

// The length of the longest prefix of `length` bytes of `text` that ends on a
// character boundary: a lead byte cut off from its second byte is left out.
std::size_t whole_characters(const char* text, std::size_t length);

}  // namespace sjis
