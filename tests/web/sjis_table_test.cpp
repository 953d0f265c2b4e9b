// The browser's Shift-JIS conversion (sjis_web.cpp and its table, generated
// from glibc at build time), built for Linux here and held to glibc's own
// CP932 converter, the Linux build's: the same text, the same stop and the
// same bytes used, for every input of one or two bytes of Shift-JIS, for
// every character as UTF-8, and for the malformed UTF-8 that the name entry
// can meet.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "text/sjis_convert.h"

namespace {

struct Result {
    std::string out;
    int failure = 0;       // 0, EILSEQ or EINVAL
    std::size_t used = 0;  // input bytes converted
    bool operator==(const Result& other) const {
        return out == other.out && failure == other.failure && used == other.used;
    }
};

std::string shown(const std::string& bytes) {
    std::string text;
    char hex[4];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", byte);
        text += hex;
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const Result& result) {
    return out << "{" << shown(result.out) << "failure " << result.failure << ", used " << result.used << "}";
}

class Glibc {
public:
    Glibc(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Glibc() { iconv_close(cd_); }
    bool ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    Result convert(const std::string& input) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        Result result;
        char* in = const_cast<char*>(input.data());
        std::size_t left = input.size();
        char buffer[64];
        while (left > 0) {
            char* to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t done = iconv(cd_, &in, &left, &to, &room);
            result.out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                result.failure = errno;
                break;
            }
        }
        result.used = input.size() - left;
        return result;
    }

private:
    iconv_t cd_;
};

Result browser(sjis::Direction direction, const std::string& input) {
    Result result;
    const char* in = input.data();
    std::size_t left = input.size();
    result.failure = sjis::convert(direction, &in, &left, &result.out);
    result.used = input.size() - left;
    return result;
}

std::string utf8(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

TEST(BrowserSjis, EveryOneAndTwoByteShiftJisInputConvertsAsGlibcDoes) {
    Glibc glibc("UTF-8", "CP932");
    ASSERT_TRUE(glibc.ready());
    int converted_pairs = 0;
    for (int lead = 0; lead < 256; ++lead) {
        const std::string one(1, static_cast<char>(lead));
        ASSERT_EQ(browser(sjis::Direction::SJIS_TO_UTF8, one), glibc.convert(one)) << shown(one);
        for (int trail = 0; trail < 256; ++trail) {
            // A text around it: the stop must leave what came before converted.
            const std::string input = "a" + one + static_cast<char>(trail) + "z";
            const Result expected = glibc.convert(input);
            ASSERT_EQ(browser(sjis::Direction::SJIS_TO_UTF8, input), expected) << shown(input);
            if (expected.failure == 0 && expected.out.size() > 4) ++converted_pairs;
        }
    }
    // CP932's double-byte characters, NEC's and IBM's rows among them.
    EXPECT_GT(converted_pairs, 7000);
}

TEST(BrowserSjis, EveryCharacterAsUtf8ConvertsAsGlibcDoes) {
    Glibc glibc("CP932", "UTF-8");
    ASSERT_TRUE(glibc.ready());
    int held = 0;
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const std::string input = "a" + utf8(code) + "z";
        const Result expected = glibc.convert(input);
        ASSERT_EQ(browser(sjis::Direction::UTF8_TO_SJIS, input), expected) << "U+" << std::hex << code;
        if (expected.failure == 0) ++held;
    }
    EXPECT_GT(held, 7000);
}

TEST(BrowserSjis, MalformedUtf8StopsWhereGlibcStops) {
    Glibc glibc("CP932", "UTF-8");
    ASSERT_TRUE(glibc.ready());
    const std::vector<std::string> cases = {
        "\x80",                  // a continuation byte alone
        "\xC0\xAF",              // too long a form of '/'
        "\xC1\xBF",              // too long, two bytes
        "\xE0\x80\xAF",          // too long, three bytes
        "\xF0\x80\x80\xAF",      // too long, four bytes
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // beyond U+10FFFF
        "\xF5\x80\x80\x80",      // no such first byte
        "\xFF",                  // nor this
        "\xE3\x81",              // cut short at the end
        "\xF0\x9F\x98",          // cut short, four bytes
        "\xE3\x81z",             // cut short by an ASCII byte
        "\xE3\x81\x82\xE3\x81",  // a whole character, then a cut one
        "\xED\xA0",              // a surrogate, cut short: already wrong
        "\xE0\x80",              // too long a form, cut short
        "\xF4\x90",              // beyond U+10FFFF, cut short
        "\xF0\x90",              // a good start, cut short
    };
    for (const std::string& text : cases) {
        const std::string input = "ab" + text;
        ASSERT_EQ(browser(sjis::Direction::UTF8_TO_SJIS, input), glibc.convert(input)) << shown(input);
    }
}

}  // namespace
