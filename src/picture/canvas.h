// The game's picture in our own memory, and every way of drawing into it.
//
// The 950 by 600 back buffer is a plain array of 32-bit pixels that the
// backend draws into with its own loops and hands to the renderer once per
// present. Drawing shapes through the renderer cost several nanoseconds a
// blended pixel in SDL's software renderer (the ranking board's letterbox
// alone blends one and a half million pixels a frame); here a blended span
// is a few SSE2 instructions per four pixels.
//
// Pure arithmetic on memory, no SDL: the drawing rules can be tested alone.
//
// Pixels are 0xAARRGGBB with alpha always 255 on the canvas (the renderer's
// ARGB8888). Blending at opacity a (0..255) gives each channel
//     out = round((source * a + destination * (255 - a)) / 255)
// exactly, the same for rectangles, discs, pictures and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdl_backend {

constexpr std::uint32_t OPAQUE_ALPHA = 0xFF000000u;

// round(x / 255) for 0 <= x <= 65535, without a division.
inline std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A picture held in memory: ARGB8888 with straight (not premultiplied) alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool opaque = false;  // every alpha is 255: drawn as a plain copy
};

// Text rendered once: the ink's coverage, 0..255 per pixel, drawn in any
// colour.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

// A band of neighbouring rows, first..last-1.
struct RowBand {
    int first;
    int last;
};

class Canvas {
public:
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels as drawn so far, row after row, to read or to write: every
    // row counts as drawn into (see take_changed_rows).
    std::uint32_t* pixels();
    int pitch_bytes() const { return width_ * 4; }

    // What the window needs to show the picture as it stands: the bands of
    // rows that differ from the picture at the last take (every row at the
    // first take, after resize() and after forget_shown()), top to bottom,
    // with those rows written out in memory(). A row drawn into but left as
    // it was (the same background redrawn every frame) is no change: rows
    // drawn into are compared with a copy of the picture as last taken (only
    // the columns drawn into), rows held as one colour by that colour alone.
    void take_changed_rows(std::vector<RowBand>* bands);
    // The window lost what it showed (resized, uncovered): the next take
    // gives every row.
    void forget_shown() { shown_valid_ = false; }
    // The memory behind the picture, to show the rows just taken. Rows not
    // taken may still be held as one colour and not written out here.
    const std::uint32_t* memory() const { return pixels_.data(); }

    // Every pixel becomes rgb (0x00RRGGBB).
    //
    // A row that holds one colour throughout is kept as that colour alone
    // and written out only when a draw covers part of it or the pixels are
    // read, and then only where that draw does not cover it with opaque
    // pixels. A clear makes every row such a row; a fill across the whole
    // width keeps it one (opaque: the fill's colour; blended: the blend of
    // the two colours, the same value every pixel would get). So the stage's
    // field picture costs no clear, and the ranking board's letterbox, white
    // darkened by overlapping full-width strips, costs one colour a row.
    void clear(std::uint32_t rgb);

    // Fills the pixels x0..x1-1, y0..y1-1, cut to the canvas, with rgb at
    // opacity alpha (255: plain colour; 0: nothing). Any 64-bit corners, in
    // this order (an empty or reversed range fills nothing).
    void fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint32_t rgb,
              std::uint8_t alpha);

    // A disc centred at (cx, cy): the pixels whose centre lies within
    // radius. The outline keeps only the disc's pixels that have a
    // 4-neighbour outside it.
    void disc(std::int64_t cx, std::int64_t cy, int radius, bool outline, std::uint32_t rgb, std::uint8_t alpha);

    // Draws `source` over x1..x2-1, y1..y2-1, stretched with nearest sampling;
    // x2 < x1 (or y2 < y1) mirrors it. Each pixel's own alpha counts when
    // use_alpha is true; alpha is the opacity of the whole draw.
    void image(const Image& source, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, bool use_alpha,
               std::uint8_t alpha);

    // Draws the text mask `ink` with its top-left corner at (x, y) in rgb at
    // opacity alpha.
    void mask(const Mask& ink, std::int64_t x, std::int64_t y, std::uint32_t rgb, std::uint8_t alpha);

private:
    // Writes out the one-colour rows among y0..y1-1, outside the columns
    // x0..x1-1, which the draw about to happen covers with opaque pixels
    // (x0 == x1: none).
    void settle(int y0, int y1, int x0, int x1);
    // Columns x0..x1-1 of rows y0..y1-1 (cut to the canvas) have been drawn into.
    void mark_drawn(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1);
    // Whether row y differs from the picture at the last take; records it as
    // taken.
    bool take_row(int y);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint8_t> one_colour_;  // per row: held as row_colour_ alone, not yet written
    std::vector<std::uint32_t> row_colour_;
    int one_colour_rows_ = 0;

    // What the last take handed out, to find the next one's changes.
    // Per row, the columns drawn_from_..drawn_to_-1 may differ from the
    // last take (none when drawn_from_ >= drawn_to_); the rest are as taken.
    std::vector<int> drawn_from_;
    std::vector<int> drawn_to_;
    std::vector<std::uint32_t> shown_;            // every row as last taken
    std::vector<std::uint8_t> shown_one_colour_;  // per row: last taken as row_colour_ alone, shown_colour_
    std::vector<std::uint32_t> shown_colour_;
    bool shown_valid_ = false;  // false: the next take gives every row
};

// The largest dx with dx² + dy² <= radius², or -1 when row dy lies outside
// the disc.
int disc_half_width(int radius, std::int64_t dy);

}  // namespace sdl_backend
