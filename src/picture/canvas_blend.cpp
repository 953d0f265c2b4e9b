#include "picture/canvas_blend.h"

#include <cstring>

namespace sdl_backend {

namespace {

// Each loop is written once with the compiler's vector types, which the
// compiler turns into the instructions of the processor it compiles for:
// SSE2 or NEON everywhere, and on x86-64 also a copy for AVX2 and one for
// AVX-512, of which the program picks the widest this processor runs when
// it starts. The pick is an ELF feature (ifunc): a Windows build keeps SSE2.
#if defined(__x86_64__) && defined(__ELF__)
#define BLEND_LOOP_CLONES __attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#else
#define BLEND_LOOP_CLONES
#endif

// The vectors of one step of N pixels: their bytes, their channels widened
// to 16 bits, and one 32-bit lane a pixel.
template <int N>
struct Lanes;
template <>
struct Lanes<16> {
    typedef std::uint8_t Bytes __attribute__((vector_size(64)));
    typedef std::uint16_t Words __attribute__((vector_size(128)));
    typedef std::uint8_t Cover __attribute__((vector_size(16)));
    typedef std::uint32_t Opacity __attribute__((vector_size(64)));
};
template <>
struct Lanes<4> {
    typedef std::uint8_t Bytes __attribute__((vector_size(16)));
    typedef std::uint16_t Words __attribute__((vector_size(32)));
    typedef std::uint8_t Cover __attribute__((vector_size(4)));
    typedef std::uint32_t Opacity __attribute__((vector_size(16)));
};
constexpr int WIDE = 16;   // pixels a step in a long run
constexpr int NARROW = 4;  // pixels a step in what is left; the last one to three alone

// The channels of N pixels each taking `lanes` (B, G, R, A).
// (Vectors are passed by reference: their size in registers depends on the
// instruction set the caller was compiled for.)
template <typename Words>
void repeat(const std::uint16_t* lanes, Words* words) {
    for (unsigned lane = 0; lane < sizeof(Words) / 2; ++lane) (*words)[lane] = lanes[lane % 4];
}

// round(x / 255) in every lane, as div255() does (x + 128 fits each lane).
template <typename Words>
__attribute__((always_inline)) inline void div255_lanes(Words* x) {
    *x += 128;
    *x = (*x + (*x >> 8)) >> 8;
}

// N pixels from `at`: destination times rest plus the tint's source times a.
template <int N>
__attribute__((always_inline)) inline void blend_step(std::uint32_t* at, const typename Lanes<N>::Words& rest,
                                                      const typename Lanes<N>::Words& source) {
    typedef typename Lanes<N>::Bytes Bytes;
    typedef typename Lanes<N>::Words Words;
    Bytes pixels;
    std::memcpy(&pixels, at, sizeof pixels);
    Words mixed = __builtin_convertvector(pixels, Words) * rest + source;
    div255_lanes(&mixed);
    pixels = __builtin_convertvector(mixed, Bytes);
    std::memcpy(at, &pixels, sizeof pixels);
}

// N pixels of text ink from `to`, their coverage from `cover`: each
// coverage scaled by the opacity, copied into the four channels of its
// pixel. Pixels without ink get opacity 0 and keep their value exactly.
template <int N>
__attribute__((always_inline)) inline void ink_step(std::uint32_t* to, const std::uint8_t* cover,
                                                    const typename Lanes<N>::Words& source, std::uint32_t alpha) {
    typedef typename Lanes<N>::Bytes Bytes;
    typedef typename Lanes<N>::Words Words;
    typedef typename Lanes<N>::Cover Cover;
    typedef typename Lanes<N>::Opacity Opacity;
    Cover coverage;
    std::memcpy(&coverage, cover, sizeof coverage);
    Opacity a = __builtin_convertvector(coverage, Opacity);
    if (alpha != 255) {
        a *= alpha;
        div255_lanes(&a);
    }
    const Words a_channels = __builtin_convertvector(reinterpret_cast<Bytes>(a * 0x01010101u), Words);
    Bytes pixels;
    std::memcpy(&pixels, to, sizeof pixels);
    const Words d = __builtin_convertvector(pixels, Words);
    Words mixed = source * a_channels + d * (255 - a_channels);
    div255_lanes(&mixed);
    pixels = __builtin_convertvector(mixed, Bytes);
    std::memcpy(to, &pixels, sizeof pixels);
}

}  // namespace

Tint make_tint(std::uint32_t rgb, std::uint32_t alpha) {
    Tint tint;
    tint.rgb = rgb & 0xFFFFFF;
    tint.alpha = alpha;
    const std::uint32_t channels[4] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, 255};
    for (int lane = 0; lane < 4; ++lane) {
        tint.source[lane] = static_cast<std::uint16_t>(channels[lane] * alpha);
        tint.rest[lane] = static_cast<std::uint16_t>(255 - alpha);
    }
    return tint;
}

BLEND_LOOP_CLONES void blend_spans(const Span* spans, int n, const Tint& tint) {
    Lanes<WIDE>::Words wide_rest, wide_source;
    Lanes<NARROW>::Words rest, source;
    repeat(tint.rest, &wide_rest);
    repeat(tint.source, &wide_source);
    repeat(tint.rest, &rest);
    repeat(tint.source, &source);
    for (int s = 0; s < n; ++s) {
        std::uint32_t* row = spans[s].start;
        const int count = spans[s].count;
        int i = 0;
        for (; i + WIDE <= count; i += WIDE) blend_step<WIDE>(row + i, wide_rest, wide_source);
        for (; i + NARROW <= count; i += NARROW) blend_step<NARROW>(row + i, rest, source);
        for (; i < count; ++i) row[i] = blend_pixel(row[i], tint.rgb, tint.alpha);
    }
}

BLEND_LOOP_CLONES void ink_rows(const InkRow* rows, int n, std::uint32_t rgb, std::uint32_t alpha) {
    const std::uint16_t channels[4] = {static_cast<std::uint16_t>(rgb & 0xFF),
                                       static_cast<std::uint16_t>((rgb >> 8) & 0xFF),
                                       static_cast<std::uint16_t>((rgb >> 16) & 0xFF), 255};
    Lanes<WIDE>::Words wide_source;
    Lanes<NARROW>::Words source;
    repeat(channels, &wide_source);
    repeat(channels, &source);
    for (int r = 0; r < n; ++r) {
        const InkRow& row = rows[r];
        int i = 0;
        for (; i + WIDE <= row.count; i += WIDE) {
            // Most of a text's box is empty: sixteen pixels of no ink at once.
            std::uint64_t none[2];
            std::memcpy(none, row.cover + i, sizeof none);
            if ((none[0] | none[1]) != 0) ink_step<WIDE>(row.to + i, row.cover + i, wide_source, alpha);
        }
        for (; i + NARROW <= row.count; i += NARROW) ink_step<NARROW>(row.to + i, row.cover + i, source, alpha);
        for (; i < row.count; ++i) {
            const std::uint32_t opacity = alpha == 255 ? row.cover[i] : div255(row.cover[i] * alpha);
            if (opacity != 0) row.to[i] = blend_pixel(row.to[i], rgb, opacity);
        }
    }
}

void fill_span(std::uint32_t* row, std::size_t count, std::uint32_t pixel) {
    typedef std::uint32_t Four __attribute__((vector_size(16)));
    const Four four = {pixel, pixel, pixel, pixel};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) std::memcpy(row + i, &four, sizeof four);
    for (; i < count; ++i) row[i] = pixel;
}

void copy_span(std::uint32_t* to, const std::uint32_t* from, std::size_t count, bool opaque) {
    if (opaque) {
        std::memcpy(to, from, count * sizeof(std::uint32_t));
        return;
    }
    typedef std::uint32_t Four __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Four four;
        std::memcpy(&four, from + i, sizeof four);
        four |= OPAQUE_ALPHA;
        std::memcpy(to + i, &four, sizeof four);
    }
    for (; i < count; ++i) to[i] = from[i] | OPAQUE_ALPHA;
}

}  // namespace sdl_backend
