// The crosshair cursor and the centred text line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/screen_text.h"
#include "test_support.h"

TEST_F(GameTest, TheCrosshairHidesTheSystemCursorOnlyStrictlyInsideThePicture) {
    struct Case {
        int x, y;
        int cursor;  // the request made: 0 hide, 1 show
    };
    const Case cases[] = {
        {0, 300, 1},   {300, 0, 1},  {1, 1, 0},     {949, 599, 0},  {950, 300, 1},
        {300, 600, 1}, {-5, 300, 1}, {400, -40, 1}, {1200, 900, 1}, {475, 300, 0},
    };
    for (const Case& c : cases) {
        scripted::reset();
        scripted::set_mouse(c.x, c.y);
        draw_cursor();
        EXPECT_EQ(scripted::record().cursor_requests, std::vector<int>{c.cursor}) << c.x << "," << c.y;
        // The crosshair is drawn wherever the mouse is, also outside the picture.
        auto draws = scripted::draws_of(scripted::Call::ImageStretched);
        ASSERT_EQ(draws.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ((std::vector<int>{draws[0].x1, draws[0].y1, draws[0].x2, draws[0].y2, draws[0].flag}),
                  (std::vector<int>{c.x - 29, c.y - 28, c.x + 35, c.y + 35, 1}))
            << c.x << "," << c.y;
    }
}

TEST_F(GameTest, TheCrosshairAtTheBottomRightCornerSpansPastThePicture) {
    scripted::set_mouse(949, 599);
    draw_cursor();
    auto draws = scripted::draws_of(scripted::Call::ImageStretched);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ((std::vector<int>{draws[0].x1, draws[0].y1, draws[0].x2, draws[0].y2}),
              (std::vector<int>{920, 571, 984, 634}));
    EXPECT_FALSE(scripted::cursor_visible());
}

// The crosshair picture is loaded by the first draw_cursor of the process, so
// these run in a fresh copy of the test program (threadsafe death-test style)
// and report what they saw through the exit status.
namespace {
int count_cursor_loads() {
    int loads = 0;
    for (const std::string& path : scripted::record().image_loads)
        if (path == "img/cur.png") ++loads;
    return loads;
}
}  // namespace

TEST(CursorPicture, IsLoadedOnceAndEveryFrameDrawsWithTheSameHandle) {
    EXPECT_EXIT(
        {
            scripted::reset();
            draw_cursor();
            scripted::set_mouse(100, 100);
            draw_cursor();
            auto draws = scripted::draws_of(scripted::Call::ImageStretched);
            bool ok = count_cursor_loads() == 1 && draws.size() == 2 && draws[0].handle == 0 && draws[1].handle == 0;
            std::fprintf(stderr, "loads %d, draws %zu\n", count_cursor_loads(), draws.size());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loads 1, draws 2");
}

TEST(CursorPicture, AFailedLoadIsNotTriedAgainAndTheSystemCursorStaysHidden) {
    EXPECT_EXIT(
        {
            scripted::reset();
            scripted::set_missing_file("img/cur.png");
            scripted::set_mouse(300, 300);
            draw_cursor();
            scripted::reset();  // the file is there now, but the load is not tried again
            scripted::set_mouse(300, 300);
            draw_cursor();
            bool ok = count_cursor_loads() == 0 && scripted::draws_of(scripted::Call::ImageStretched).empty() &&
                      !scripted::cursor_visible() && scripted::record().cursor_requests == std::vector<int>{0};
            std::fprintf(stderr, "loads after the failure %d, hidden %d\n", count_cursor_loads(),
                         !scripted::cursor_visible());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loads after the failure 0, hidden 1");
}

TEST_F(GameTest, CentredTextStartsAtHalfTheScreenLessHalfItsWidth) {
    // The scripted font: ASCII is half the size wide, a double-byte character the size.
    struct Case {
        const char* text;
        int size;
        int x;
    };
    const Case cases[] = {
        {"", 16, 475},                       // empty: drawn at the centre, showing nothing
        {"ABCDEFG", 86, 325},                // width 301: the odd pixel falls to the right
        {"ABCDEFGHIJ", 60, 325},             // width 300
        {"　スタート　", 16, 427},           // full-width spaces count: width 96
        {" A ", 16, 463},                    // ASCII spaces count: width 24
        {"あいうえおかきくけこ", 100, -25},  // wider than the screen: starts left of it
    };
    for (const Case& c : cases) {
        scripted::reset();
        platform::set_font_size(c.size);
        draw_centered_text(210, c.text, platform::colour(255, 0, 0));
        auto draws = scripted::draws_of(scripted::Call::Text);
        ASSERT_EQ(draws.size(), 1u) << c.text;
        EXPECT_EQ(draws[0].x1, c.x) << c.text;
        EXPECT_EQ(draws[0].y1, 210) << c.text;
        EXPECT_EQ(draws[0].text, c.text);
        EXPECT_EQ(draws[0].colour, platform::colour(255, 0, 0));
        EXPECT_EQ(draws[0].font_size, c.size);
    }
}
