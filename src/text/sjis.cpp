// Shift-JIS text for the game: whole conversions, the name entry's editing
// and the display's replacement of bytes that are no character. The
// conversions themselves are the OS's (sjis_convert.h).
#include "text/sjis.h"

#include "platform/platform.h"
#include "text/sjis_convert.h"

namespace sjis {

namespace {

const char* const REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool is_trail_byte(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// True when the `need` bytes at `utf8` are one well-formed UTF-8 character
// (no overlong form, no surrogate, nothing above U+10FFFF).
bool well_formed(const unsigned char* utf8, std::size_t need) {
    for (std::size_t i = 1; i < need; ++i)
        if (utf8[i] < 0x80 || utf8[i] > 0xBF) return false;
    if (need < 3) return true;
    unsigned char lead = utf8[0], second = utf8[1];
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second <= 0x8F;
    return true;
}

// Converts the one UTF-8 character at the start of `utf8` into `out`.
// Returns its Shift-JIS length, -1 when refused, 0 at the end.
int convert_one(const char* utf8, std::size_t length, std::size_t* utf8_bytes, std::string* out) {
    *utf8_bytes = 0;
    if (length == 0 || utf8[0] == '\0') return 0;
    std::size_t need = utf8_sequence_length(static_cast<unsigned char>(utf8[0]));
    *utf8_bytes = 1;
    if (need == 0 || need > length || !well_formed(reinterpret_cast<const unsigned char*>(utf8), need)) return -1;
    *utf8_bytes = need;
    std::string converted;
    const char* in = utf8;
    std::size_t left = need;
    if (convert(Direction::UTF8_TO_SJIS, &in, &left, &converted) != 0) return -1;
    if (converted.empty() || converted.size() > 2) return -1;
    out->append(converted);
    return static_cast<int>(converted.size());
}

}  // namespace

std::size_t sjis_sequence_length(unsigned char lead) {
    if (lead == 0x80 || lead == 0xA0 || lead >= 0xFD) return 0;
    return platform::is_sjis_lead_byte(lead) ? 2 : 1;
}

std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool to_utf8(const char* text, std::size_t length, std::string* utf8) {
    utf8->clear();
    return convert(Direction::SJIS_TO_UTF8, &text, &length, utf8) == 0;
}

bool from_utf8(const char* utf8, std::size_t length, std::string* text) {
    text->clear();
    return convert(Direction::UTF8_TO_SJIS, &utf8, &length, text) == 0;
}

std::string to_utf8_for_display(const char* text, std::size_t length) {
    std::string utf8;
    while (length > 0) {
        if (convert(Direction::SJIS_TO_UTF8, &text, &length, &utf8) == 0) break;
        // One replacement per character that has none: a lead byte with a
        // proper second byte goes as a pair, anything else alone.
        utf8.append(REPLACEMENT);
        auto lead = static_cast<unsigned char>(text[0]);
        std::size_t skip = 1;
        if (platform::is_sjis_lead_byte(lead) && length >= 2 && is_trail_byte(static_cast<unsigned char>(text[1])))
            skip = 2;
        text += skip;
        length -= skip;
    }
    return utf8;
}

int char_length(const char* utf8, std::size_t length, std::size_t* utf8_bytes) {
    std::string unused;
    return convert_one(utf8, length, utf8_bytes, &unused);
}

bool append_typed_text(std::string* name, const char* utf8, std::size_t max_bytes) {
    std::string taken = *name;
    std::size_t left = 0;
    while (utf8[left] != '\0') ++left;
    while (left > 0) {
        std::size_t used = 0;
        std::string character;
        int bytes = convert_one(utf8, left, &used, &character);
        if (bytes <= 0 || taken.size() + character.size() > max_bytes) {
            *name = taken;
            return false;
        }
        taken += character;
        utf8 += used;
        left -= used;
    }
    *name = taken;
    return true;
}

void erase_last_character(std::string* name) {
    std::size_t last_start = 0;
    for (std::size_t at = 0; at < name->size();) {
        last_start = at;
        at += platform::is_sjis_lead_byte(static_cast<unsigned char>((*name)[at])) ? 2 : 1;
    }
    name->resize(last_start);
}

std::size_t whole_characters(const char* text, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
        std::size_t step = platform::is_sjis_lead_byte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        if (at + step > length) break;
        at += step;
    }
    return at;
}

}  // namespace sjis
