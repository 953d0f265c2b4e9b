// The picture's place in the window and the way back from a window point.
#include <gtest/gtest.h>

#include "picture/picture_view.h"

namespace {

using sdl_backend::PictureView;

// The picture's size in pixels, shared by all three tests. The expected numbers in the tables are
// worked out from it, so a change here means reworking them.
constexpr int W = 950;
constexpr int H = 600;

// The scale is the smaller of the two side ratios and the rest is split evenly into bars. For
// 1920x1080 that is 1080/600 = 1.8, so the width is 950 * 1.8 = 1710 and each bar (1920 - 1710) /
// 2 = 105. For 1000x700 the height 600 * 1000/950 = 631.6 is rounded to 632, leaving 34 above.
TEST(PictureView, FitsTheLargestPictureWithItsAspectBetweenBars) {
    struct Case {
        int drawable_width, drawable_height;
        // whole_scale is expected only at 1:1 and 2:1; shrinking to a half does not count as
        // whole.
        PictureView expected;
    };
    const Case cases[] = {
        {950, 600, {0, 0, 950, 600, true}},         // 1:1
        {1900, 1200, {0, 0, 1900, 1200, true}},     // 2:1, HiDPI or a large window
        {960, 610, {5, 5, 950, 600, true}},         // a few pixels more: stays sharp, thin bars
        {1920, 1080, {105, 0, 1710, 1080, false}},  // 1.8: bars left and right, linear
        {1000, 700, {0, 34, 1000, 632, false}},     // 1.05: bars above and below
        {475, 300, {0, 0, 475, 300, false}},        // a smaller window: shrunk
        {0, 0, {0, 0, 0, 0, false}},                // minimised to nothing
    };
    for (const Case& c : cases) {
        const PictureView view = sdl_backend::fit_picture(c.drawable_width, c.drawable_height, W, H);
        EXPECT_EQ(view.x, c.expected.x) << c.drawable_width << "x" << c.drawable_height;
        EXPECT_EQ(view.y, c.expected.y) << c.drawable_width << "x" << c.drawable_height;
        EXPECT_EQ(view.width, c.expected.width) << c.drawable_width << "x" << c.drawable_height;
        EXPECT_EQ(view.height, c.expected.height) << c.drawable_width << "x" << c.drawable_height;
        EXPECT_EQ(view.whole_scale, c.expected.whole_scale) << c.drawable_width << "x" << c.drawable_height;
    }
}

// The expected values fit a point taken at the centre of its window pixel and rounded down. On the
// lower bar (690.5 - 34) * 600/632 = 623.2 gives 623, where the pixel's edge would give 622.
// Rounding towards zero would turn column 104, just left of the picture, into 0 instead of -1.
TEST(PictureView, MapsWindowPointsToPicturePixelsUnclamped) {
    struct Case {
        const char* what;
        int window_width, window_height, drawable_width, drawable_height;
        int window_x, window_y;
        int picture_x, picture_y;
    };
    const Case cases[] = {
        {"1:1 corner", 950, 600, 950, 600, 0, 0, 0, 0},
        {"1:1 far corner", 950, 600, 950, 600, 949, 599, 949, 599},
        {"1:1 outside the window", 950, 600, 950, 600, -5, 600, -5, 600},
        {"2:1, two window pixels per picture pixel", 1900, 1200, 1900, 1200, 3, 2, 1, 1},
        {"2:1 far corner", 1900, 1200, 1900, 1200, 1899, 1199, 949, 599},
        {"HiDPI: points are picture pixels", 950, 600, 1900, 1200, 949, 599, 949, 599},
        {"1.8: first column after the left bar", 1920, 1080, 1920, 1080, 105, 0, 0, 0},
        {"1.8: last column of the left bar", 1920, 1080, 1920, 1080, 104, 540, -1, 300},
        {"1.8: last column of the picture", 1920, 1080, 1920, 1080, 1814, 1079, 949, 599},
        {"1.8: first column of the right bar", 1920, 1080, 1920, 1080, 1815, 540, 950, 300},
        {"1.05: on the bar above", 1000, 700, 1000, 700, 500, 10, 475, -23},
        {"1.05: on the bar below", 1000, 700, 1000, 700, 500, 690, 475, 623},
        {"no area", 0, 0, 0, 0, 10, 10, -1, -1},
    };
    for (const Case& c : cases) {
        const PictureView view = sdl_backend::fit_picture(c.drawable_width, c.drawable_height, W, H);
        // Start at 0 so that the "no area" case, which expects -1, shows that the call really
        // writes its results.
        int x = 0;
        int y = 0;
        const sdl_backend::MappingSizes sizes{
            c.window_width, c.window_height, c.drawable_width, c.drawable_height, W, H};
        sdl_backend::window_to_picture(view, sizes, c.window_x, c.window_y, &x, &y);
        EXPECT_EQ(x, c.picture_x) << c.what;
        EXPECT_EQ(y, c.picture_y) << c.what;
    }
}

TEST(PictureView, PictureAreasMapBackToWindowPoints) {
    // 1.8 with bars left and right; HiDPI halves every drawable measure.
    PictureView view = sdl_backend::fit_picture(1920, 1080, W, H);
    sdl_backend::Area whole = sdl_backend::picture_to_window_area(view, {1920, 1080, 1920, 1080, W, H}, {0, 0, W, H});
    EXPECT_EQ(whole.x, 105);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.width, 1710);
    EXPECT_EQ(whole.height, 1080);
    view = sdl_backend::fit_picture(1900, 1200, W, H);
    // The view is in drawable pixels, the result in window points: x 100 becomes 200 at 2:1, then
    // 100 again because the window is half as wide as the drawable.
    sdl_backend::Area field =
        sdl_backend::picture_to_window_area(view, {950, 600, 1900, 1200, W, H}, {100, 50, 200, 16});
    EXPECT_EQ(field.x, 100);
    EXPECT_EQ(field.y, 50);
    EXPECT_EQ(field.width, 200);
    EXPECT_EQ(field.height, 16);
}

}  // namespace
