// The canvas hands the window only the rows that changed since it last
// handed any out; what the window then holds is always the whole picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/canvas.h"

namespace {

using sdl_backend::Canvas;
using sdl_backend::RowBand;

constexpr int W = 40;
constexpr int H = 30;

std::string bands_text(const std::vector<RowBand>& bands) {
    std::string text;
    for (const RowBand& band : bands) text += std::to_string(band.first) + "-" + std::to_string(band.last) + " ";
    return text;
}

std::string take(Canvas& canvas) {
    std::vector<RowBand> bands;
    canvas.take_changed_rows(&bands);
    return bands_text(bands);
}

TEST(ChangedRows, OnlyRowsThatDifferFromTheLastTakeAreGiven) {
    Canvas canvas;
    canvas.resize(W, H);
    canvas.clear(0x000000);
    EXPECT_EQ(take(canvas), "0-30 ") << "the first take gives every row";
    EXPECT_EQ(take(canvas), "") << "nothing drawn, nothing changed";

    // A frame redrawn the same: cleared, the same rectangle again.
    canvas.fill(5, 10, 20, 14, 0xFF0000, 255);
    EXPECT_EQ(take(canvas), "10-14 ");
    canvas.clear(0x000000);
    canvas.fill(5, 10, 20, 14, 0xFF0000, 255);
    EXPECT_EQ(take(canvas), "") << "the same picture drawn again is no change";

    // The rectangle moves down by two rows; a disc appears elsewhere.
    canvas.clear(0x000000);
    canvas.fill(5, 12, 20, 16, 0xFF0000, 255);
    canvas.disc(30, 25, 1, false, 0x00FF00, 255);
    EXPECT_EQ(take(canvas), "10-12 14-16 24-27 ");

    // One colour rows: another background colour changes every row, but a
    // full-width strip that ends as the colour already shown does not.
    canvas.clear(0x000080);
    EXPECT_EQ(take(canvas), "0-30 ");
    canvas.clear(0x000080);
    canvas.fill(0, 3, W, 5, 0xFFFFFF, 255);
    canvas.fill(0, 3, W, 5, 0x000080, 255);
    EXPECT_EQ(take(canvas), "");

    // A draw covered again by the colour shown, in the same frame.
    canvas.clear(0x000080);
    canvas.fill(2, 7, 9, 8, 0xFFFFFF, 128);
    canvas.fill(0, 7, W, 8, 0x000080, 255);
    EXPECT_EQ(take(canvas), "");

    // Writes straight into pixels() count too.
    canvas.clear(0x000080);
    canvas.pixels()[static_cast<std::size_t>(W) * 20 + 3] = 0xFF123456;
    EXPECT_EQ(take(canvas), "20-21 ");

    canvas.forget_shown();
    EXPECT_EQ(take(canvas), "0-30 ") << "after the window lost its picture";
}

// Random frames of every kind of draw into one canvas that hands out its
// changes, and the same draws into a reference: a window kept up to date
// from the changed rows alone must equal the reference after every frame.
TEST(ChangedRows, AWindowUpdatedFromTheChangedRowsAloneShowsEveryFrame) {
    Canvas shown;
    Canvas reference;
    shown.resize(W, H);
    reference.resize(W, H);
    sdl_backend::Image picture;
    picture.width = 6;
    picture.height = 5;
    for (int i = 0; i < 30; ++i) picture.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 0x050301));
    picture.opaque = true;
    sdl_backend::Mask ink;
    ink.width = 5;
    ink.height = 4;
    for (int i = 0; i < 20; ++i) ink.coverage.push_back(static_cast<std::uint8_t>(i * 13));

    std::vector<std::uint32_t> window(static_cast<std::size_t>(W) * H, 0);
    std::mt19937 random(12);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0x336699, 0xFF0000};
    int frames_with_no_change = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Most frames start with a clear, as the game's do; some draw over
        // the last frame.
        if (pick(3) != 0) {
            const std::uint32_t background = colours[pick(2)];
            shown.clear(background);
            reference.clear(background);
        }
        const int draws = pick(4);
        for (int d = 0; d < draws; ++d) {
            const int kind = pick(5);
            const int x = pick(W + 10) - 5;
            const int y = pick(H + 10) - 5;
            const std::uint32_t colour = colours[pick(4)];
            const std::uint8_t alpha = pick(2) == 0 ? 255 : 100;
            for (Canvas* canvas : {&shown, &reference}) {
                switch (kind) {
                case 0: canvas->fill(x, y, x + 8, y + 3, colour, alpha); break;
                case 1: canvas->fill(0, y, W, y + 2, colour, alpha); break;
                case 2: canvas->disc(x, y, 3, false, colour, alpha); break;
                case 3: canvas->image(picture, x, y, x + 6, y + 5, false, alpha); break;
                default: canvas->mask(ink, x, y, colour, alpha); break;
                }
            }
        }
        std::vector<RowBand> bands;
        shown.take_changed_rows(&bands);
        if (bands.empty()) ++frames_with_no_change;
        for (const RowBand& band : bands) {
            for (int y = band.first; y < band.last; ++y) {
                std::copy(shown.memory() + y * W, shown.memory() + (y + 1) * W, window.begin() + y * W);
            }
        }
        const std::vector<std::uint32_t> expected(reference.pixels(), reference.pixels() + W * H);
        ASSERT_EQ(window, expected) << "frame " << frame;
    }
    EXPECT_GT(frames_with_no_change, 20) << "some frames repeat the last one and should change nothing";
}

}  // namespace
