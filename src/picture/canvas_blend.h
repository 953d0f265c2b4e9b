// The loops that blend into the canvas's pixels, each written once and
// compiled for every instruction set the processor may offer (canvas_blend.cpp
// says which). Each is exact to the rule in canvas.h; the drawing rules
// (canvas.cpp) hand them lists of spans and rows of text ink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/canvas.h"

namespace sdl_backend {

// One pixel, red and blue together in the two 16-bit halves of one word
// (each sum stays below 65536, so neither spills into the other), green
// apart; each divided by 255 as div255() does.
inline std::uint32_t blend_pixel(std::uint32_t destination, std::uint32_t source, std::uint32_t alpha) {
    const std::uint32_t rest = 255 - alpha;
    std::uint32_t red_blue = (destination & 0xFF00FF) * rest + (source & 0xFF00FF) * alpha + 0x800080;
    red_blue = ((red_blue + ((red_blue >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t green = ((destination >> 8) & 0xFF) * rest + ((source >> 8) & 0xFF) * alpha + 128;
    green = (green + (green >> 8)) >> 8;
    return OPAQUE_ALPHA | red_blue | (green << 8);
}

// One colour at one opacity, made ready for the blending loops once per draw:
// each channel widened to 16 bits, the result is destination times
// (255 - a) plus source times a, divided by 255 with rounding as div255()
// does: with t = x + 128, (t + (t >> 8)) >> 8 is the high half of t * 257.
// The alpha lane is given a source of 255, so it stays 255.
struct Tint {
    std::uint32_t rgb = 0;
    std::uint32_t alpha = 255;
    std::uint16_t source[4] = {};  // source times a: B, G, R, A
    std::uint16_t rest[4] = {};    // 255 - a in every lane
};

Tint make_tint(std::uint32_t rgb, std::uint32_t alpha);

// A run of pixels in one row.
struct Span {
    std::uint32_t* start;
    int count;
};

// A row of text ink over the picture: `count` pixels from `to`, their
// coverage from `cover`.
struct InkRow {
    std::uint32_t* to;
    const std::uint8_t* cover;
    int count;
};

// The tint over every span, `n` of them: a draw loads its constants once,
// not once a row.
void blend_spans(const Span* spans, int n, const Tint& tint);

// Each pixel of each row takes the colour rgb at its coverage times the
// draw's opacity alpha (both 0..255, multiplied with div255()), blended as a
// span is.
void ink_rows(const InkRow* rows, int n, std::uint32_t rgb, std::uint32_t alpha);

// `count` pixels of one value.
void fill_span(std::uint32_t* row, std::size_t count, std::uint32_t pixel);

// Copies pixels of a picture, made opaque (`opaque`: they already are).
void copy_span(std::uint32_t* to, const std::uint32_t* from, std::size_t count, bool opaque);

}  // namespace sdl_backend
