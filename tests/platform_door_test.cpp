// The rules platform.h defines once for every backend: colours, the
// Shift-JIS lead byte, and reading a whole file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(PlatformDoor, ColourHoldsEachChannelToZeroTo255) {
    struct Case {
        int red, green, blue;
        platform::Colour expected;
    };
    // Channels pack as 0xRRGGBB, so 255, 0, 100 gives 0xFF0064. Each is clamped before packing: an
    // unclamped green of 256 would carry into red as 0x010000, where the case expects 0x00FF00.
    const Case cases[] = {
        {255, 0, 100, 0xFF0064}, {0, 0, 0, 0x000000},   {300, 0, 0, 0xFF0000},
        {-5, 256, 0, 0x00FF00},  {0, 0, 511, 0x0000FF}, {-1000, -1, 255, 0x0000FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::colour(c.red, c.green, c.blue), c.expected) << c.red << ", " << c.green << ", " << c.blue;
}

TEST(PlatformDoor, LeadBytesAre0x81To0x9FAnd0xE0To0xFC) {
    struct Case {
        unsigned char byte;
        bool lead;
    };
    // Each bound is tried from both sides; 0xA0 to 0xDF, between the two lead ranges, must not
    // swallow the byte after it.
    const Case cases[] = {
        {0x40, false}, {0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false},
        {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}, {0xFF, false},
    };
    // The int conversion makes a failure print the byte as a hex number, not as a character.
    for (const Case& c : cases) EXPECT_EQ(platform::is_sjis_lead_byte(c.byte), c.lead) << std::hex << int{c.byte};
}

TEST(PlatformDoor, ReadFileAppendsTheWholeFileAndFailsOnAMissingFileOrAFolder) {
    const std::string path = ::testing::TempDir() + "varnholt_read_file_test.bin";
    std::string bytes(70000, 'x');  // longer than one read block
    // A NUL in front catches any handling of the contents as a C string.
    bytes[0] = '\0';
    bytes.back() = '\xFC';
    // The temporary stream closes at the end of this statement, so all bytes are on disk before
    // the read.
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<char> contents{'a'};
    ASSERT_TRUE(platform::read_file(path.c_str(), contents));
    EXPECT_EQ(std::string(contents.begin(), contents.end()), "a" + bytes) << "appends, every byte";

    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    contents.clear();
    EXPECT_TRUE(platform::read_file(path.c_str(), contents)) << "an empty file reads";
    EXPECT_TRUE(contents.empty());
    std::remove(path.c_str());

    // The remove above is what makes this path missing.
    EXPECT_FALSE(platform::read_file(path.c_str(), contents)) << "a missing file";
    EXPECT_FALSE(platform::read_file(::testing::TempDir().c_str(), contents)) << "a folder";
    EXPECT_TRUE(contents.empty());
}

}  // namespace
