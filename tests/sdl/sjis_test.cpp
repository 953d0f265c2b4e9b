// Shift-JIS conversion and the name entry's editing rules. The quoted game
// texts here are compiled to Shift-JIS; u8"" texts stay UTF-8.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "text/sjis.h"

namespace {

std::string utf8_of(const char* text) {
    std::string utf8;
    EXPECT_TRUE(sjis::to_utf8(text, std::string(text).size(), &utf8)) << text;
    return utf8;
}

std::string sjis_of(const char* utf8) {
    std::string text;
    EXPECT_TRUE(sjis::from_utf8(utf8, std::string(utf8).size(), &text)) << utf8;
    return text;
}

TEST(Sjis, GameTextsConvertBothWaysByteForByte) {
    struct Case {
        const char* sjis;
        const char* bytes;  // the Shift-JIS bytes spelled out
        const char* utf8;
    };
    const Case cases[] = {
        {"　", "\x81\x40", u8"\u3000"},  // full-width space
        {"×", "\x81\x7E", u8"\u00D7"},
        {"∞", "\x81\x87", u8"\u221E"},
        {"ー", "\x81\x5B", u8"\u30FC"},
        {"\\", "\x5C", u8"\\"},  // a backslash, not a yen sign
        {"ななしさん", "\x82\xC8\x82\xC8\x82\xB5\x82\xB3\x82\xF1", u8"ななしさん"},
        {"武器1×∞ 弾:%d",
         "\x95\x90\x8A\xED"
         "1\x81\x7E\x81\x87 \x92\x65:%d",
         u8"武器1×∞ 弾:%d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.sjis), std::string(c.bytes));
        EXPECT_EQ(utf8_of(c.bytes), std::string(c.utf8));
        EXPECT_EQ(sjis_of(c.utf8), std::string(c.bytes));
    }
}

TEST(Sjis, BytesWithoutACharacterAreReportedNeverSkipped) {
    struct Case {
        const char* sjis;
        const char* converted_before;  // what the strict conversion keeps
        const char* shown;             // what a draw shows
    };
    const Case cases[] = {
        {"A\x80"
         "B",
         u8"A", u8"A\uFFFDB"},
        {"\xA0", u8"", u8"\uFFFD"},
        {"\x85\x40Z", u8"", u8"\uFFFDZ"},  // a pair in an unassigned row
        {"\x81 Q", u8"", u8"\uFFFD Q"},    // a lead byte before a byte that cannot follow it
        {"AB\x81", u8"AB", u8"AB\uFFFD"},  // a lead byte cut off at the end
    };
    for (const Case& c : cases) {
        std::string text(c.sjis), utf8;
        EXPECT_FALSE(sjis::to_utf8(text.data(), text.size(), &utf8)) << text;
        EXPECT_EQ(utf8, std::string(c.converted_before));
        EXPECT_EQ(sjis::to_utf8_for_display(text.data(), text.size()), std::string(c.shown));
    }
    std::string out;
    std::string emoji = u8"a\U0001F600b";
    EXPECT_FALSE(sjis::from_utf8(emoji.data(), emoji.size(), &out));
    EXPECT_EQ(out, "a");
}

TEST(Sjis, CharacterLengthIsItsShiftJisByteCount) {
    struct Case {
        const char* utf8;
        int sjis_bytes;
        std::size_t utf8_bytes;
    };
    const Case cases[] = {
        {u8"A", 1, 1},   {u8"\uFF71", 1, 3},                            // half-width katakana: one byte
        {u8"名", 2, 3},  {u8"\u3000", 2, 3},  {u8"\U0001F600", -1, 4},  // emoji: no Shift-JIS form
        {"\x80", -1, 1}, {"\xE5\x90", -1, 1},                           // malformed UTF-8
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        std::string utf8(c.utf8);
        std::size_t used = 99;
        EXPECT_EQ(sjis::char_length(utf8.data(), utf8.size(), &used), c.sjis_bytes) << utf8;
        EXPECT_EQ(used, c.utf8_bytes) << utf8;
    }
}

TEST(Sjis, TypedTextIsTakenWholeCharactersWithinTheByteLimit) {
    struct Case {
        const char* before;  // Shift-JIS name so far
        const char* typed;   // UTF-8 from the input method
        bool all_taken;
        const char* after;
    };
    const Case cases[] = {
        {"", u8"あいうえおか", true, "あいうえおか"},     // six full-width: 12 bytes
        {"あいうえおか", u8"き", false, "あいうえおか"},  // a seventh is refused whole
        {"", u8"あいうえおかき", false, "あいうえおか"},  // also within one commit
        {"ABCDEFGHIJK", u8"L", true, "ABCDEFGHIJKL"},     // ASCII after 11 bytes fits
        {"ABCDEFGHIJK", u8"名", false, "ABCDEFGHIJK"},    // full-width after 11 does not
        {"AB", u8"\U0001F600", false, "AB"},              // emoji: Shift-JIS has none
        {"AB", u8"C\U0001F600D", false, "ABC"},           // the rest after a refusal is dropped
        {"AB", u8"\u301C", true, "AB～"},                 // the wave dash Linux input methods send
    };
    for (const Case& c : cases) {
        std::string name = c.before;
        EXPECT_EQ(sjis::append_typed_text(&name, c.typed, 12), c.all_taken) << c.typed;
        EXPECT_EQ(name, std::string(c.after)) << c.typed;
    }
}

TEST(Sjis, BackspaceRemovesOneWholeCharacter) {
    // "ソ" is 0x83 0x5C: its second byte is a backslash, so the last
    // character can only be found by walking from the start.
    std::string name = "Aソ1\\名";
    const char* steps[] = {"Aソ1\\", "Aソ1", "Aソ", "A", "", ""};
    for (const char* expected : steps) {
        sjis::erase_last_character(&name);
        EXPECT_EQ(name, std::string(expected));
    }
}

TEST(Sjis, WholeCharactersNeverEndInsideAPair) {
    std::string text = "AソB";  // 41 83 5C 42
    EXPECT_EQ(sjis::whole_characters(text.data(), 0), 0u);
    EXPECT_EQ(sjis::whole_characters(text.data(), 1), 1u);
    EXPECT_EQ(sjis::whole_characters(text.data(), 2), 1u);
    EXPECT_EQ(sjis::whole_characters(text.data(), 3), 3u);
    EXPECT_EQ(sjis::whole_characters(text.data(), 4), 4u);
}

// The ranking service converts players' names on many threads at once: each
// conversion must be whole and its own, however the threads interleave.
TEST(Sjis, ThreadsConvertingAtOnceEachGetTheirOwnText) {
    std::string names[] = {"ヴァルンホルト", "ななしさん", "Aソ1\\名前", "スタート"};
    // Long enough that the conversions overlap.
    for (std::string& name : names) {
        const std::string once = name;
        for (int i = 0; i < 40; ++i) name += once;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&names, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string& name = names[(t + i) % 4];
                const std::string utf8 = sjis::to_utf8_for_display(name.data(), name.size());
                std::string back;
                if (!sjis::from_utf8(utf8.data(), utf8.size(), &back) || back != name) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
