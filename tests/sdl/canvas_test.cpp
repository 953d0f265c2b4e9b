// The back buffer's drawing loops on small canvases: every blend exact (the
// loop this processor runs, with its shorter steps and its last pixels one
// by one), spans that never pass their ends, and a clear that is completed
// wherever a draw leaves pixels uncovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "picture/canvas.h"

namespace {

using sdl_backend::Canvas;

// round((source * a + destination * (255 - a)) / 255) in each channel (a
// sum over 255 never lies half-way between two whole numbers).
std::uint32_t blended(std::uint32_t destination, std::uint32_t source, std::uint32_t alpha) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sum = (source >> shift & 0xFF) * alpha + (destination >> shift & 0xFF) * (255 - alpha);
        out |= (2 * sum + 255) / 510 << shift;
    }
    return out;
}

TEST(CanvasBlend, EveryOpacityColourAndBackgroundBlendsExactly) {
    constexpr int WIDTH = 263;  // not a multiple of any vector width: the tails run too
    Canvas canvas;
    canvas.resize(WIDTH, 1);
    std::uint32_t background[WIDTH];
    for (int x = 0; x < WIDTH; ++x) {
        const std::uint32_t d = static_cast<std::uint32_t>(x) & 0xFF;
        background[x] = 0xFF000000u | ((d * 91 & 0xFF) << 16) | ((255 - d) << 8) | d;
    }
    for (std::uint32_t alpha = 1; alpha <= 254; ++alpha) {
        for (std::uint32_t s = 0; s <= 255; s += 3) {  // 0 and 255 included
            const std::uint32_t rgb = (s << 16) | ((255 - s) << 8) | (s ^ 0x5A);
            std::copy(background, background + WIDTH, canvas.pixels());
            canvas.fill(0, 0, WIDTH, 1, rgb, static_cast<std::uint8_t>(alpha));
            const std::uint32_t* row = canvas.pixels();
            for (int x = 0; x < WIDTH; ++x) {
                ASSERT_EQ(row[x], blended(background[x], rgb, alpha))
                    << "opacity " << alpha << ", colour " << std::hex << rgb << " over " << background[x];
            }
        }
    }
}

TEST(CanvasBlend, BlendedSpansChangeOnlyTheirOwnPixels) {
    constexpr std::uint32_t BACKGROUND = 0xFF204060u;
    Canvas canvas;
    canvas.resize(64, 3);
    for (int left = 0; left < 20; ++left) {
        for (int length = 0; length <= 40; ++length) {
            std::fill(canvas.pixels(), canvas.pixels() + 64 * 3, BACKGROUND);
            canvas.fill(left, 1, left + length, 2, 0xFFFFFF, 100);
            const std::uint32_t* pixels = canvas.pixels();
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const bool inside = y == 1 && x >= left && x < left + length;
                    ASSERT_EQ(pixels[y * 64 + x], inside ? blended(BACKGROUND, 0xFFFFFF, 100) : BACKGROUND)
                        << "span " << left << " + " << length << ", pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(CanvasBlend, TextInkOfEveryCoverageAndOpacityBlendsExactly) {
    // One row of 263 pixels, coverage running through 0..255 (and a few
    // more), over a changing background, at every opacity.
    constexpr int WIDTH = 263;
    Canvas canvas;
    canvas.resize(WIDTH + 4, 1);
    sdl_backend::Mask ink;
    ink.width = WIDTH;
    ink.height = 1;
    for (int x = 0; x < WIDTH; ++x) ink.coverage.push_back(static_cast<std::uint8_t>(x * 7 % 256));
    std::uint32_t background[WIDTH + 4];
    for (int x = 0; x < WIDTH + 4; ++x)
        background[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 0x010305 % 0xFFFFFF);
    for (std::uint32_t alpha = 1; alpha <= 255; ++alpha) {
        const std::uint32_t rgb = 0x123456u * alpha & 0xFFFFFF;
        std::copy(background, background + WIDTH + 4, canvas.pixels());
        canvas.mask(ink, 2, 0, rgb, static_cast<std::uint8_t>(alpha));
        const std::uint32_t* row = canvas.pixels();
        for (int x = 0; x < WIDTH + 4; ++x) {
            std::uint32_t expected = background[x];
            if (x >= 2 && x < WIDTH + 2) {
                const std::uint32_t cover = ink.coverage[x - 2];
                expected = blended(background[x], rgb, alpha == 255 ? cover : sdl_backend::div255(cover * alpha));
            }
            ASSERT_EQ(row[x], expected) << "opacity " << alpha << ", pixel " << x;
        }
    }
}

// Rows of a 10 by 2 canvas as text: one letter per pixel.
std::string rows_of(Canvas& canvas, const std::map<std::uint32_t, char>& letters) {
    std::string out;
    const std::uint32_t* pixels = canvas.pixels();
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            auto found = letters.find(pixels[y * canvas.width() + x]);
            out += found != letters.end() ? found->second : '?';
        }
        out += '\n';
    }
    return out;
}

TEST(CanvasClear, PixelsADrawLeavesUncoveredShowTheClearColour) {
    constexpr std::uint32_t RED = 0xFF0000, BLUE = 0x0000FF;
    const std::uint32_t half = blended(0xFF000000u | RED, 0xFFFFFF, 128);
    const std::map<std::uint32_t, char> letters = {
        {0xFF000000u | RED, 'r'}, {0xFF000000u | BLUE, 'b'}, {half, 'h'}, {0xFF00FF00u, 'g'}, {0xFF000000u, 'k'}};
    Canvas canvas;
    canvas.resize(10, 2);
    sdl_backend::Image picture;
    picture.width = 4;
    picture.height = 1;
    picture.pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF000000u};
    picture.opaque = true;

    canvas.clear(RED);
    canvas.image(picture, 3, 0, 7, 1, true, 255);  // an opaque picture over part of row 0
    canvas.image(picture, 9, 1, 5, 2, true, 255);  // mirrored, over part of row 1
    EXPECT_EQ(rows_of(canvas, letters),
              "rrrbggkrrr\n"
              "rrrrrkggbr\n");

    canvas.clear(RED);
    canvas.fill(2, 0, 8, 1, BLUE, 255);      // an opaque fill covers part of row 0
    canvas.fill(0, 1, 5, 2, 0xFFFFFF, 128);  // a blend over the still pending row 1
    EXPECT_EQ(rows_of(canvas, letters),
              "rrbbbbbbrr\n"
              "hhhhhrrrrr\n");
}

// The same draws on the canvas and, pixel by pixel, on a plain array: rows
// held as one colour give exactly the pixels that drawing each would.
TEST(CanvasClear, RowsOfOneColourMatchDrawingEveryPixel) {
    constexpr int W = 12, H = 7;
    std::uint32_t reference[H][W];
    const auto blend_into = [&](int x0, int y0, int x1, int y1, std::uint32_t rgb, std::uint32_t alpha) {
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x)
                reference[y][x] = alpha == 255 ? 0xFF000000u | rgb : blended(reference[y][x], rgb, alpha);
    };
    Canvas canvas;
    canvas.resize(W, H);
    struct Draw {
        int x0, y0, x1, y1;
        std::uint32_t rgb, alpha;
    };
    const Draw draws[] = {
        {0, 0, W, H, 0x804020, 255},                                // a clear-like full fill
        {0, 1, W, 6, 0xFFFFFF, 255},                                // opaque across the width
        {0, 2, W, 5, 0x000000, 250},                                // blended across the width
        {0, 3, W, 6, 0x102030, 47},                                 // overlapping strips
        {0, 4, W, 5, 0x102030, 31},   {3, 4, 8, 6, 0x00FF00, 128},  // part of rows 4 and 5: they are written out
        {0, 4, W, 5, 0xFF0000, 77},                                 // across a row written out before
        {0, 5, W, 6, 0x0000FF, 255},                                // opaque across it: one colour again
        {0, 6, W, 99, 0x123456, 200},                               // cut at the bottom
    };
    canvas.clear(0x804020);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) reference[y][x] = 0xFF804020u;
    for (const Draw& d : draws) {
        canvas.fill(d.x0, d.y0, d.x1, d.y1, d.rgb, static_cast<std::uint8_t>(d.alpha));
        blend_into(d.x0, d.y0, d.x1, d.y1, d.rgb, d.alpha);
    }
    const std::uint32_t* pixels = canvas.pixels();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(pixels[y * W + x], reference[y][x]) << "pixel " << x << "," << y;
}

TEST(CanvasMask, TextInkTakesItsCoverageTimesTheOpacity) {
    Canvas canvas;
    canvas.resize(4, 1);
    canvas.clear(0);
    sdl_backend::Mask ink;
    ink.width = 4;
    ink.height = 1;
    ink.coverage = {0, 255, 128, 255};
    canvas.mask(ink, 0, 0, 0xFFFFFF, 255);
    const std::uint32_t* row = canvas.pixels();
    EXPECT_EQ(row[0], 0xFF000000u);
    EXPECT_EQ(row[1], 0xFFFFFFFFu);
    EXPECT_EQ(row[2], blended(0xFF000000u, 0xFFFFFF, 128));
    canvas.clear(0);
    canvas.mask(ink, -1, 0, 0xFFFFFF, 128);  // half off the canvas, at half opacity
    row = canvas.pixels();
    EXPECT_EQ(row[0], blended(0xFF000000u, 0xFFFFFF, 128));
    EXPECT_EQ(row[1], blended(0xFF000000u, 0xFFFFFF, sdl_backend::div255(128 * 128)));
    EXPECT_EQ(row[2], blended(0xFF000000u, 0xFFFFFF, 128));
    EXPECT_EQ(row[3], 0xFF000000u);

    // A long line of text: empty stretches and ink anywhere between them.
    canvas.resize(30, 1);
    canvas.clear(0);
    ink.width = 21;
    ink.coverage.assign(21, 0);
    for (int at : {0, 7, 8, 15, 16, 20}) ink.coverage[at] = 255;
    canvas.mask(ink, 3, 0, 0xFFFFFF, 255);
    row = canvas.pixels();
    for (int x = 0; x < 30; ++x) {
        const bool inked = x >= 3 && x < 24 && ink.coverage[x - 3] != 0;
        EXPECT_EQ(row[x], inked ? 0xFFFFFFFFu : 0xFF000000u) << "pixel " << x;
    }
}

}  // namespace
