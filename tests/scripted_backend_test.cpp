// The scripted backend keeps the semantics that game tests rely on.
#include <gtest/gtest-spi.h>

#include "test_support.h"

TEST_F(GameTest, BlendParameterIsClampedAndRecordedWithEachDraw) {
    platform::set_blend_mode(platform::BLEND_ALPHA, 300);
    platform::draw_rect(0, 0, 1, 1, 0, 1);
    platform::set_blend_mode(platform::BLEND_ALPHA, -5);
    platform::set_font_size(23);
    platform::draw_text(0, 0, "A", 0, 0);
    auto draws = scripted::record().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].blend_param, 255);
    EXPECT_EQ(draws[1].blend_param, 0);
    EXPECT_EQ(draws[1].font_size, 23);
}

TEST_F(GameTest, RandomValuesOutsideTheirRangeFailTheTest) {
    scripted::queue_random(5);
    // R(4) allows 0 to 4. The rejected 5 is still used up, which is why the second call finds the
    // queue empty.
    EXPECT_NONFATAL_FAILURE(platform::random_int(4), "outside R(4)");
    EXPECT_NONFATAL_FAILURE(platform::random_int(4), "no value queued");
}

TEST_F(GameTest, SoundsReportPlayingUntilStoppedAndInvalidHandlesGiveMinusOne) {
    int sound = platform::load_sound("sound/a.mp3", 3, -1);
    EXPECT_EQ(platform::is_sound_playing(sound), 0);
    platform::play_sound(sound, platform::PLAY_LOOP, 1);
    EXPECT_EQ(platform::is_sound_playing(sound), 1);
    platform::stop_sound(sound);
    EXPECT_EQ(platform::is_sound_playing(sound), 0);
    EXPECT_EQ(platform::is_sound_playing(-1), -1);
    EXPECT_EQ(platform::play_sound(-1, platform::PLAY_ONCE, 1), -1);
}

TEST_F(GameTest, TypedNamesStopAtACharacterThatWouldPassTheLimit) {
    char buffer[16] = "old";
    // With a limit of 12 bytes, 11 + 2 would make 13, so the last character is dropped whole
    // rather than split.
    scripted::queue_text_input("ABCDEFGHIJKあ");  // 11 ASCII bytes, then a two-byte character
    EXPECT_EQ(platform::input_text(0, 0, 12, buffer, 0), 0);
    EXPECT_STREQ(buffer, "ABCDEFGHIJK");
    scripted::queue_text_input("ignored", true);
    EXPECT_EQ(platform::input_text(0, 0, 12, buffer, 0), -1);
    EXPECT_STREQ(buffer, "ABCDEFGHIJK");
    EXPECT_EQ(platform::process_messages(), -1);
}

TEST_F(GameTest, ClockDifferencesSurviveTheWrapOfTheThirtyOneBitClock) {
    // Four steps reach the highest value, one wraps to 0 and five more follow: 10.
    EXPECT_EQ(platform::clock_elapsed_ms(5, 0x7FFFFFFF - 4), 10);
    EXPECT_EQ(platform::clock_elapsed_ms(1500, 500), 1000);
}
