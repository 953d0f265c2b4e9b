// Fuzz target: the name entry's editing rules.
//
// The input is a script of typing and erasing: a 0x00 byte erases the last
// character, any other run of bytes up to the next 0x00 is typed at once (as
// one text input event). Whatever is typed, the name stays within the byte
// limit, holds only whole characters that Shift-JIS can show, and grows only
// by what was typed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/sjis.h"

namespace {

constexpr std::size_t NAME_ENTRY_BYTES = 12;  // six full-width characters

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "name entry: %s\n", what);
        std::abort();
    }
}

void check_name(const std::string& name) {
    check(name.size() <= NAME_ENTRY_BYTES, "the name passed the byte limit");
    check(sjis::whole_characters(name.data(), name.size()) == name.size(), "the name ends in half a character");
    std::string utf8;
    check(sjis::to_utf8(name.data(), name.size(), &utf8), "the name holds a byte with no character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name;
    std::size_t at = 0;
    while (at < size) {
        if (data[at] == 0) {
            std::string before = name;
            sjis::erase_last_character(&name);
            check(before.compare(0, name.size(), name) == 0, "erasing changed the kept part");
            check(before.empty() ? name.empty() : before.size() - name.size() >= 1 && before.size() - name.size() <= 2,
                  "erasing took other than one character");
            ++at;
        } else {
            std::size_t end = at;
            while (end < size && data[end] != 0) ++end;
            // A zero-terminated copy of exactly the typed bytes.
            std::size_t length = end - at;
            char* typed = static_cast<char*>(std::malloc(length + 1));
            for (std::size_t i = 0; i < length; ++i) typed[i] = static_cast<char>(data[at + i]);
            typed[length] = '\0';

            // What the rule takes: characters from the start while each one
            // has a Shift-JIS form and still fits; the first that does not
            // ends the typing.
            std::string expected = name;
            bool expect_all = true;
            for (std::size_t used = 0, from = 0; from < length; from += used) {
                int bytes = sjis::char_length(typed + from, length - from, &used);
                std::string character;
                if (bytes <= 0 || !sjis::from_utf8(typed + from, used, &character) ||
                    expected.size() + character.size() > NAME_ENTRY_BYTES) {
                    expect_all = false;
                    break;
                }
                expected += character;
            }

            std::string before = name;
            bool all_taken = sjis::append_typed_text(&name, typed, NAME_ENTRY_BYTES);
            check(name.compare(0, before.size(), before) == 0, "typing changed what was there");
            check(name == expected, "the name is not the typed characters that fit");
            check(all_taken == expect_all, "the result does not tell whether all was taken");
            std::free(typed);
            at = end;
        }
        check_name(name);
    }
    return 0;
}
