// Fuzz target: the Shift-JIS conversions that every drawn text and the typed
// name go through.
//
// The first byte picks the direction; the rest is the text. Conversions must
// never overrun, must agree with each other, and a text converted there and
// back must convert the same way again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/sjis.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "Shift-JIS conversion: %s\n", what);
        std::abort();
    }
}

// Strict UTF-8: no overlong form, no surrogate, nothing above U+10FFFF.
bool valid_utf8(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto lead = static_cast<unsigned char>(text[at]);
        std::size_t need = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        if (need == 0 || at + need > text.size()) return false;
        std::uint32_t code = need == 1 ? lead : lead & (0xFF >> (need + 1));
        for (std::size_t i = 1; i < need; ++i) {
            auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[need] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += need;
    }
    return true;
}

void shift_jis_text(const char* text, std::size_t length) {
    std::string utf8;
    bool whole = sjis::to_utf8(text, length, &utf8);
    check(valid_utf8(utf8), "to_utf8 gave malformed UTF-8");

    // What the fonts get: always well-formed, and the plain conversion when
    // every byte has a character.
    std::string shown = sjis::to_utf8_for_display(text, length);
    check(valid_utf8(shown), "to_utf8_for_display gave malformed UTF-8");
    if (whole)
        check(shown == utf8, "display and plain conversion disagree on a clean text");
    else
        check(shown.find("\xEF\xBF\xBD") != std::string::npos, "a bad byte vanished from the display text");

    std::size_t kept = sjis::whole_characters(text, length);
    check(kept <= length, "whole_characters grew the text");
    check(kept + 1 >= length, "whole_characters cut more than one byte");

    // There and back: CP932 has duplicate codes (NEC and IBM rows), so the
    // bytes may change once, but the characters may not.
    if (whole) {
        std::string back;
        check(sjis::from_utf8(utf8.data(), utf8.size(), &back), "a converted text does not convert back");
        std::string again;
        check(sjis::to_utf8(back.data(), back.size(), &again) && again == utf8, "characters changed there and back");
    }
}

void utf8_text(const char* text, std::size_t length) {
    std::string sjis_text;
    bool whole = sjis::from_utf8(text, length, &sjis_text);
    std::string utf8;
    check(sjis::to_utf8(sjis_text.data(), sjis_text.size(), &utf8), "from_utf8 gave bytes with no character");
    if (whole) {
        check(valid_utf8(std::string(text, length)), "from_utf8 took malformed UTF-8");
        std::string back;
        check(sjis::from_utf8(utf8.data(), utf8.size(), &back) && back == sjis_text, "bytes changed there and back");
    }

    // Character by character, as the name entry measures typed text.
    std::size_t at = 0;
    while (at < length) {
        std::size_t used = 0;
        int bytes = sjis::char_length(text + at, length - at, &used);
        if (bytes == 0) break;  // a zero byte ends the text
        check(bytes == -1 || bytes == 1 || bytes == 2, "char_length outside -1, 1, 2");
        check(used >= 1 && used <= 4 && used <= length - at, "char_length used bytes outside the text");
        at += used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A copy of exactly the text's bytes, so ASan sees a read past its end.
    std::size_t length = size - 1;
    char* text = static_cast<char*>(std::malloc(length == 0 ? 1 : length));
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(data[1 + i]);
    if (data[0] & 1)
        utf8_text(text, length);
    else
        shift_jis_text(text, length);
    std::free(text);
    return 0;
}
