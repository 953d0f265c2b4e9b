// Shift-JIS (code page 932) to and from UTF-8 by the OS's own tables, one file
// per OS: sjis_posix.cpp (the C library's iconv, "CP932") and
// sjis_windows.cpp (the code page 932 conversions of Windows). Both use the
// Windows mapping: 0x5C is the backslash, NEC and IBM rows included.
#pragma once

#include <cstddef>
#include <string>

namespace sjis {

enum class Direction { SJIS_TO_UTF8, UTF8_TO_SJIS };

// The characters' lengths, one rule for every OS (sjis.cpp):
// Bytes of the Shift-JIS character that `lead` starts (2 for a lead byte as
// platform::is_sjis_lead_byte has it, else 1), or 0 for a byte that no
// character of code page 932 is (0x80, 0xA0, 0xFD to 0xFF).
std::size_t sjis_sequence_length(unsigned char lead);
// Bytes of the UTF-8 sequence that `lead` starts, or 0 for a byte that
// cannot start one (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
std::size_t utf8_sequence_length(unsigned char lead);

// Converts from *in, appending to `out`, until the input is used up or a
// byte cannot be converted. 0 when all of it was converted, otherwise not 0
// (the stop's cause). *in and *left advance past what was converted.
int convert(Direction direction, const char** in, std::size_t* left, std::string* out);

}  // namespace sjis
