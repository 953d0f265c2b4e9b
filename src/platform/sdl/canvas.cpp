#include "platform/sdl/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace sdl_backend {

namespace {

constexpr int MAX_CACHED_RADIUS = 1024;  // half-width tables kept for discs up to this radius
constexpr int ALIGN_FROM_PIXELS = 128;   // spans this long are blended on whole cache lines

using Wide = __int128;  // products of picture sizes and far-off coordinates

// One pixel, red and blue together in the two 16-bit halves of one word
// (each sum stays below 65536, so neither spills into the other), green
// apart; each divided by 255 as div255() does.
std::uint32_t blend_pixel(std::uint32_t destination, std::uint32_t source, std::uint32_t alpha) {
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
    alignas(64) std::uint16_t source[32] = {};  // source times a, plus 128: B, G, R, A for eight pixels
    alignas(64) std::uint16_t rest[32] = {};    // 255 - a in every lane
};

Tint make_tint(std::uint32_t rgb, std::uint32_t alpha) {
    Tint tint;
    tint.rgb = rgb & 0xFFFFFF;
    tint.alpha = alpha;
    const std::uint32_t channels[4] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, 255};
    for (int lane = 0; lane < 32; ++lane) {
        tint.source[lane] = static_cast<std::uint16_t>(channels[lane % 4] * alpha + 128);
        tint.rest[lane] = static_cast<std::uint16_t>(255 - alpha);
    }
    return tint;
}

// A run of pixels in one row.
struct Span {
    std::uint32_t* start;
    int count;
};

// Each loop blends the tint over a list of spans (every row of a rectangle,
// both halves of every row of a disc), so that a draw chooses its loop and
// loads its constants once, not once a row.

void blend_spans_scalar(const Span* spans, int n, const Tint& tint) {
    for (int s = 0; s < n; ++s)
        for (int i = 0; i < spans[s].count; ++i)
            spans[s].start[i] = blend_pixel(spans[s].start[i], tint.rgb, tint.alpha);
}

#if defined(__SSE2__)
// Four pixels at a time, the last few one by one.
void blend_spans_sse2(const Span* spans, int n, const Tint& tint) {
    const __m128i source = _mm_load_si128(reinterpret_cast<const __m128i*>(tint.source));
    const __m128i rest = _mm_load_si128(reinterpret_cast<const __m128i*>(tint.rest));
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i zero = _mm_setzero_si128();
    const auto mix = [&](__m128i channels) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(channels, rest), source), by257);
    };
    for (int s = 0; s < n; ++s) {
        std::uint32_t* row = spans[s].start;
        const int count = spans[s].count;
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(row + i);
            const __m128i four = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_packus_epi16(mix(_mm_unpacklo_epi8(four, zero)), mix(_mm_unpackhi_epi8(four, zero))));
        }
        for (; i < count; ++i) row[i] = blend_pixel(row[i], tint.rgb, tint.alpha);
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
#define VARNHOLT_X86 1

__attribute__((target("avx2"), always_inline)) inline __m256i blend_eight(__m256i eight, __m256i rest, __m256i source) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i by257 = _mm256_set1_epi16(257);
    // Unpacking and packing both work within 128-bit halves, so the pixels
    // come back in their order.
    const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(eight, zero), rest), source);
    const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(eight, zero), rest), source);
    return _mm256_packus_epi16(_mm256_mulhi_epu16(low, by257), _mm256_mulhi_epu16(high, by257));
}

// Eight pixels at a time; the last one to seven through masked loads and
// stores, which never touch the pixels past the span.
__attribute__((target("avx2"))) void blend_spans_avx2(const Span* spans, int n, const Tint& tint) {
    const __m256i source = _mm256_load_si256(reinterpret_cast<const __m256i*>(tint.source));
    const __m256i rest = _mm256_load_si256(reinterpret_cast<const __m256i*>(tint.rest));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int s = 0; s < n; ++s) {
        std::uint32_t* row = spans[s].start;
        const int count = spans[s].count;
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            __m256i* at = reinterpret_cast<__m256i*>(row + i);
            _mm256_storeu_si256(at, blend_eight(_mm256_loadu_si256(at), rest, source));
        }
        if (i < count) {
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
            int* at = reinterpret_cast<int*>(row + i);
            _mm256_maskstore_epi32(at, mask, blend_eight(_mm256_maskload_epi32(at, mask), rest, source));
        }
    }
}

__attribute__((target("avx512bw,avx512vl"), always_inline)) inline __m512i blend_sixteen(__m512i sixteen, __m512i rest,
                                                                             __m512i source) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i by257 = _mm512_set1_epi16(257);
    const __m512i low = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(sixteen, zero), rest), source);
    const __m512i high = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(sixteen, zero), rest), source);
    return _mm512_packus_epi16(_mm512_mulhi_epu16(low, by257), _mm512_mulhi_epu16(high, by257));
}

// Sixteen pixels at a time, the last ones through a write mask, which never
// touches the pixels past the span. A long span first goes up to a 64-byte
// line with a masked step, so that its loads and stores each touch one line
// (measured: 0.59 -> 0.55 ms for the ranking board's letterbox; on the short
// rows of small discs the extra step costs more than it saves).
__attribute__((target("avx512bw,avx512vl"))) void blend_spans_avx512(const Span* spans, int n, const Tint& tint) {
    const __m512i source = _mm512_load_si512(tint.source);
    const __m512i rest = _mm512_load_si512(tint.rest);
    for (int s = 0; s < n; ++s) {
        std::uint32_t* row = spans[s].start;
        int count = spans[s].count;
        const int to_line = static_cast<int>((64 - reinterpret_cast<std::uintptr_t>(row) % 64) % 64 / 4);
        if (count >= ALIGN_FROM_PIXELS && to_line > 0) {
            const int head = std::min(to_line, count);
            const __mmask16 mask = static_cast<__mmask16>((1u << head) - 1);
            _mm512_mask_storeu_epi32(row, mask, blend_sixteen(_mm512_maskz_loadu_epi32(mask, row), rest, source));
            row += head;
            count -= head;
        }
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            void* at = row + i;
            _mm512_storeu_si512(at, blend_sixteen(_mm512_loadu_si512(at), rest, source));
        }
        if (i < count) {
            const __mmask16 mask = static_cast<__mmask16>((1u << (count - i)) - 1);
            void* at = row + i;
            _mm512_mask_storeu_epi32(at, mask, blend_sixteen(_mm512_maskz_loadu_epi32(mask, at), rest, source));
        }
    }
}
#endif

// A row of text ink over the picture: `count` pixels from `to`, their
// coverage from `cover`.
struct InkRow {
    std::uint32_t* to;
    const std::uint8_t* cover;
    int count;
};

// Each pixel takes the colour at its coverage times the draw's opacity
// (both 0..255, multiplied with div255()), blended as a span is.
void ink_rows_scalar(const InkRow* rows, int n, std::uint32_t rgb, std::uint32_t alpha) {
    const std::uint32_t solid = OPAQUE_ALPHA | rgb;
    for (int r = 0; r < n; ++r) {
        const InkRow& row = rows[r];
        for (int i = 0; i < row.count; ++i) {
            // Most of a text's box is empty: eight pixels of no ink at once.
            if ((i & 7) == 0 && i + 8 <= row.count) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, row.cover + i, sizeof eight);
                if (eight == 0) {
                    i += 7;
                    continue;
                }
            }
            std::uint32_t opacity = row.cover[i];
            if (opacity == 0) continue;
            if (alpha != 255) opacity = div255(opacity * alpha);
            if (opacity == 255) {
                row.to[i] = solid;
            } else if (opacity != 0) {
                row.to[i] = blend_pixel(row.to[i], rgb, opacity);
            }
        }
    }
}

#if defined(VARNHOLT_X86)
// Eight pixels at a time: each coverage widened to 32 bits, scaled by the
// opacity, copied into all four bytes, then unpacked beside its pixel's
// channels. Pixels without ink get opacity 0 and keep their value exactly.
__attribute__((target("avx2"))) void ink_rows_avx2(const InkRow* rows, int n, std::uint32_t rgb, std::uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(OPAQUE_ALPHA | rgb)), zero);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    const __m256i spread = _mm256_set1_epi32(0x01010101);
    const __m256i opacity = _mm256_set1_epi32(static_cast<int>(alpha));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int r = 0; r < n; ++r) {
        const InkRow& row = rows[r];
        for (int i = 0; i < row.count; i += 8) {
            const int left = std::min(8, row.count - i);
            std::uint64_t eight = 0;
            std::memcpy(&eight, row.cover + i, static_cast<std::size_t>(left));
            if (eight == 0) continue;
            __m256i a = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight)));
            if (alpha != 255) {
                a = _mm256_add_epi32(_mm256_mullo_epi32(a, opacity), _mm256_set1_epi32(128));
                a = _mm256_srli_epi32(_mm256_add_epi32(a, _mm256_srli_epi32(a, 8)), 8);
            }
            a = _mm256_mullo_epi32(a, spread);
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
            int* at = reinterpret_cast<int*>(row.to + i);
            const __m256i d = _mm256_maskload_epi32(at, mask);
            const __m256i a_low = _mm256_unpacklo_epi8(a, zero), a_high = _mm256_unpackhi_epi8(a, zero);
            __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(source, a_low),
                                           _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, a_low)));
            __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(source, a_high),
                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, a_high)));
            low = _mm256_mulhi_epu16(_mm256_add_epi16(low, half), by257);
            high = _mm256_mulhi_epu16(_mm256_add_epi16(high, half), by257);
            _mm256_maskstore_epi32(at, mask, _mm256_packus_epi16(low, high));
        }
    }
}

// The same, sixteen pixels at a time, the last ones through masks.
__attribute__((target("avx512bw,avx512vl"))) void ink_rows_avx512(const InkRow* rows, int n, std::uint32_t rgb,
                                                                  std::uint32_t alpha) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i source = _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(OPAQUE_ALPHA | rgb)), zero);
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i half = _mm512_set1_epi16(128);
    const __m512i by257 = _mm512_set1_epi16(257);
    const __m512i spread = _mm512_set1_epi32(0x01010101);
    const __m512i opacity = _mm512_set1_epi32(static_cast<int>(alpha));
    for (int r = 0; r < n; ++r) {
        const InkRow& row = rows[r];
        for (int i = 0; i < row.count; i += 16) {
            const int left = std::min(16, row.count - i);
            const __mmask16 mask = static_cast<__mmask16>((1u << left) - 1);
            const __m128i cover = _mm_maskz_loadu_epi8(mask, row.cover + i);
            if (_mm_testz_si128(cover, cover)) continue;
            // The zero-masked forms: GCC 12 warns about the plain ones'
            // undefined inputs.
            __m512i a = _mm512_maskz_cvtepu8_epi32(0xFFFF, cover);
            if (alpha != 255) {
                a = _mm512_add_epi32(_mm512_mullo_epi32(a, opacity), _mm512_set1_epi32(128));
                a = _mm512_maskz_srli_epi32(0xFFFF, _mm512_add_epi32(a, _mm512_maskz_srli_epi32(0xFFFF, a, 8)), 8);
            }
            a = _mm512_mullo_epi32(a, spread);
            void* at = row.to + i;
            const __m512i d = _mm512_maskz_loadu_epi32(mask, at);
            const __m512i a_low = _mm512_unpacklo_epi8(a, zero), a_high = _mm512_unpackhi_epi8(a, zero);
            __m512i low = _mm512_add_epi16(_mm512_mullo_epi16(source, a_low),
                                           _mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(full, a_low)));
            __m512i high = _mm512_add_epi16(_mm512_mullo_epi16(source, a_high),
                                            _mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(full, a_high)));
            low = _mm512_mulhi_epu16(_mm512_add_epi16(low, half), by257);
            high = _mm512_mulhi_epu16(_mm512_add_epi16(high, half), by257);
            _mm512_mask_storeu_epi32(at, mask, _mm512_packus_epi16(low, high));
        }
    }
}
#endif

bool supported(BlendLoop loop) {
    switch (loop) {
    case BlendLoop::SCALAR:
        return true;
#if defined(__SSE2__)
    case BlendLoop::SSE2:
        return true;
#endif
#if defined(VARNHOLT_X86)
    case BlendLoop::AVX2:
        return __builtin_cpu_supports("avx2");
    case BlendLoop::AVX512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
    default:
        return false;
    }
}

BlendLoop widest_loop() {
    for (BlendLoop loop : {BlendLoop::AVX512, BlendLoop::AVX2, BlendLoop::SSE2})
        if (supported(loop)) return loop;
    return BlendLoop::SCALAR;
}

BlendLoop blend_loop = widest_loop();

void blend_spans(const Span* spans, int n, const Tint& tint) {
    switch (blend_loop) {
#if defined(VARNHOLT_X86)
    case BlendLoop::AVX512:
        blend_spans_avx512(spans, n, tint);
        return;
    case BlendLoop::AVX2:
        blend_spans_avx2(spans, n, tint);
        return;
#endif
#if defined(__SSE2__)
    case BlendLoop::SSE2:
        blend_spans_sse2(spans, n, tint);
        return;
#endif
    default:
        blend_spans_scalar(spans, n, tint);
        return;
    }
}

void ink_rows(const InkRow* rows, int n, std::uint32_t rgb, std::uint32_t alpha) {
    switch (blend_loop) {
#if defined(VARNHOLT_X86)
    case BlendLoop::AVX512:
        ink_rows_avx512(rows, n, rgb, alpha);
        return;
    case BlendLoop::AVX2:
        ink_rows_avx2(rows, n, rgb, alpha);
        return;
#endif
    default:
        ink_rows_scalar(rows, n, rgb, alpha);
        return;
    }
}

// `count` pixels of one value. Written out with SSE2 stores: std::fill of
// 32-bit values is not vectorised at -O2 and took twice as long.
void fill_span(std::uint32_t* row, std::size_t count, std::uint32_t pixel) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), four);
#endif
    for (; i < count; ++i) row[i] = pixel;
}

// Copies pixels of a picture, made opaque.
void copy_span(std::uint32_t* to, const std::uint32_t* from, std::size_t count, bool opaque) {
    if (opaque) {
        std::memcpy(to, from, count * sizeof(std::uint32_t));
        return;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(OPAQUE_ALPHA));
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(four, alpha));
    }
#endif
    for (; i < count; ++i) to[i] = from[i] | OPAQUE_ALPHA;
}

// The tint over every span: a plain colour at full opacity, else blended.
void paint_spans(const std::vector<Span>& spans, const Tint& tint) {
    if (tint.alpha == 0 || spans.empty()) return;
    if (tint.alpha == 255) {
        for (const Span& span : spans) fill_span(span.start, static_cast<std::size_t>(span.count), OPAQUE_ALPHA | tint.rgb);
    } else {
        blend_spans(spans.data(), static_cast<int>(spans.size()), tint);
    }
}

// The spans of the draw being made; kept to spare an allocation a draw.
std::vector<Span>& span_list() {
    // One list serves every caller and is emptied on each call, so a draw must finish with its
    // spans before anything asks for the list again.
    static std::vector<Span> spans;
    spans.clear();
    return spans;
}

// Row dy of a disc covers |dx| <= half; its outline only |dx| > inner.
struct DiscRow {
    int half;
    // Negative when the row is drawn as one run, as in a filled disc; otherwise below half, so at
    // least the two end pixels remain.
    int inner;
};

DiscRow disc_row(int radius, std::int64_t dy, bool outline) {
    DiscRow row{disc_half_width(radius, dy), -1};
    // A pixel is inside the outline when its neighbours above, below and to the side are all in
    // the disc, hence the minimum of three limits. For radius 2 the half-widths from the centre
    // row outwards are 2, 1, 0: row 0 gets inner 1 and keeps only dx = -2 and 2, while row 2 gets
    // -1 and is drawn whole.
    if (outline) row.inner = std::min({disc_half_width(radius, dy - 1), disc_half_width(radius, dy + 1), row.half - 1});
    return row;
}

// The rows of a disc, -radius..radius, computed once per radius and kept;
// nullptr for a radius too large to keep, whose rows are computed as drawn.
const DiscRow* kept_disc_rows(int radius, bool outline) {
    // Filled and outlined discs need separate tables because their inner values differ.
    static std::vector<std::vector<DiscRow>> kept[2];
    if (radius > MAX_CACHED_RADIUS) return nullptr;
    std::vector<std::vector<DiscRow>>& table = kept[outline ? 1 : 0];
    // Growing the outer table moves the inner vectors without moving their elements, so row
    // pointers returned earlier stay valid.
    if (table.size() <= static_cast<std::size_t>(radius)) table.resize(static_cast<std::size_t>(radius) + 1);
    std::vector<DiscRow>& rows = table[static_cast<std::size_t>(radius)];
    // Empty means not computed yet: even radius 0 stores one row. Row dy ends up at index dy +
    // radius, which is how disc() looks it up.
    if (rows.empty()) {
        for (int dy = -radius; dy <= radius; ++dy) rows.push_back(disc_row(radius, dy, outline));
    }
    return rows.data();
}

// For each visible column 0..count-1 of a draw that starts at `first` (the
// first visible canvas column) over a rectangle starting at `start` and
// `length` pixels long, the source column among `source_length`: the one
// whose extent holds the centre of the destination pixel. Mirrored when
// `mirror` is set.
void sample_positions(std::int64_t start, std::int64_t length, int source_length, bool mirror, int first, int count,
                      std::vector<int>* out) {
    out->resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Counted from the rectangle's true start, which may lie left of the canvas: with start
        // -3, visible column 0 has offset 3.
        const Wide offset = static_cast<Wide>(first + i) - start;
        // Doubling both sides keeps the half-pixel centre in whole numbers. Stretching 2 source
        // columns over 4 gives 2/8, 6/8, 10/8, 14/8, so columns 0, 0, 1, 1; shrinking 4 to 2 picks
        // columns 1 and 3.
        int source = static_cast<int>(((2 * offset + 1) * source_length) / (2 * static_cast<Wide>(length)));
        source = std::clamp(source, 0, source_length - 1);
        (*out)[static_cast<std::size_t>(i)] = mirror ? source_length - 1 - source : source;
    }
}

}  // namespace

bool use_blend_loop(BlendLoop loop) {
    if (!supported(loop)) return false;
    blend_loop = loop;
    return true;
}

int disc_half_width(int radius, std::int64_t dy) {
    // Returning here also keeps dy * dy from overflowing for rows far from the disc.
    if (dy > radius || dy < -static_cast<std::int64_t>(radius)) return -1;
    const std::int64_t left = static_cast<std::int64_t>(radius) * radius - dy * dy;
    if (left < 0) return -1;
    // A double cannot hold every 64-bit integer exactly, so the root is only a first guess and the
    // two loops correct it in whole numbers. Radius 5 at dy 1 leaves 24, whose root 4.89 becomes
    // 4.
    auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(left)));
    while (half * half > left) --half;
    while ((half + 1) * (half + 1) <= left) ++half;
    return static_cast<int>(half);
}

void Canvas::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, OPAQUE_ALPHA);
    one_colour_.assign(static_cast<std::size_t>(height_), 0);
    row_colour_.assign(static_cast<std::size_t>(height_), OPAQUE_ALPHA);
    one_colour_rows_ = 0;
    const std::size_t rows = static_cast<std::size_t>(height_);
    drawn_from_.assign(rows, 0);
    // The whole width counts as drawn, and with shown_valid_ false the next take copies every row
    // without consulting the zeroed shown_ arrays.
    drawn_to_.assign(rows, width_);
    shown_.assign(pixels_.size(), 0);
    shown_one_colour_.assign(rows, 0);
    shown_colour_.assign(rows, 0);
    shown_valid_ = false;
}

void Canvas::clear(std::uint32_t rgb) {
    // The pixels are left stale. Nothing is marked as drawn either, because such rows are compared
    // by colour, in take_row() or when settle() writes them out.
    std::fill(one_colour_.begin(), one_colour_.end(), 1);
    std::fill(row_colour_.begin(), row_colour_.end(), OPAQUE_ALPHA | (rgb & 0xFFFFFF));
    one_colour_rows_ = height_;
}

void Canvas::settle(int y0, int y1, int x0, int x1) {
    if (one_colour_rows_ == 0) return;
    for (int y = y0; y < y1; ++y) {
        if (one_colour_[y] == 0) continue;
        std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
        if (x0 < x1) {
            fill_span(row, static_cast<std::size_t>(x0), row_colour_[y]);
            fill_span(row + x1, static_cast<std::size_t>(width_ - x1), row_colour_[y]);
        } else {
            fill_span(row, static_cast<std::size_t>(width_), row_colour_[y]);
        }
        one_colour_[y] = 0;
        --one_colour_rows_;
        // Written out as its colour: as taken where the window was last given
        // that colour alone, else the whole row may differ.
        if (!shown_valid_ || shown_one_colour_[y] == 0 || shown_colour_[y] != row_colour_[y]) mark_drawn(y, y + 1, 0, width_);
    }
}

void Canvas::mark_drawn(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1) {
    y0 = std::max<std::int64_t>(y0, 0);
    y1 = std::min<std::int64_t>(y1, height_);
    const int from = static_cast<int>(std::max<std::int64_t>(x0, 0));
    const int to = static_cast<int>(std::min<std::int64_t>(x1, width_));
    // A reversed or fully off-canvas column range leaves the record untouched; an empty row range
    // simply never enters the loop.
    if (from >= to) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        // An empty range is replaced, not merged: joining 0..0 with 100..120 would stretch it to
        // 0..120.
        if (drawn_from_[y] >= drawn_to_[y]) {
            drawn_from_[y] = from;
            drawn_to_[y] = to;
        } else {
            // One range is kept per row, so 10..20 and 100..120 become 10..120. The undrawn
            // columns between cost only some comparing.
            drawn_from_[y] = std::min(drawn_from_[y], from);
            drawn_to_[y] = std::max(drawn_to_[y], to);
        }
    }
}

std::uint32_t* Canvas::pixels() {
    settle(0, height_, 0, 0);
    // Writes through the pointer cannot be observed, so every column is marked now. That covers
    // only the next take; a caller that writes after it must call pixels() again, and resize() can
    // move the memory.
    mark_drawn(0, height_, 0, width_);
    return pixels_.data();
}

// Picks the cheapest sound comparison for the row's state, and on a change brings shown_ up to
// date. A row still held as the same colour stays unwritten in pixels_.
bool Canvas::take_row(int y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    const std::size_t bytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
    bool changed = false;
    if (one_colour_[y] != 0) {
        // One colour: a change only when the window showed another.
        changed = !shown_valid_ || shown_one_colour_[y] == 0 || shown_colour_[y] != row_colour_[y];
        if (changed) {
            shown_one_colour_[y] = 1;
            shown_colour_[y] = row_colour_[y];
            fill_span(shown_.data() + row, static_cast<std::size_t>(width_), row_colour_[y]);
            // Writes the colour into pixels_, where memory() will be read. The shown_ fields are
            // set first so that settle() finds the colours equal.
            settle(y, y + 1, 0, 0);
        }
    } else if (!shown_valid_) {
        changed = true;
        std::memcpy(shown_.data() + row, pixels_.data() + row, bytes);
        shown_one_colour_[y] = 0;
    } else if (drawn_from_[y] < drawn_to_[y]) {
        // Only the columns drawn into can differ from the copy.
        const std::size_t from = row + static_cast<std::size_t>(drawn_from_[y]);
        const std::size_t span = static_cast<std::size_t>(drawn_to_[y] - drawn_from_[y]) * sizeof(std::uint32_t);
        // If the bytes match, shown_ is unaltered, so shown_one_colour_ keeps its value too.
        changed = std::memcmp(shown_.data() + from, pixels_.data() + from, span) != 0;
        if (changed) {
            std::memcpy(shown_.data() + from, pixels_.data() + from, span);
            shown_one_colour_[y] = 0;
        }
    }
    drawn_from_[y] = 0;
    drawn_to_[y] = 0;
    return changed;
}

void Canvas::take_changed_rows(std::vector<RowBand>* bands) {
    bands->clear();
    for (int y = 0; y < height_; ++y) {
        if (!take_row(y)) continue;
        // Because last is exclusive, changed rows 3, 4 and 5 grow one band from {3, 4} to {3, 6}.
        if (!bands->empty() && bands->back().last == y) {
            bands->back().last = y + 1;
        } else {
            bands->push_back({y, y + 1});
        }
    }
    // Set only after the loop, since take_row() reads it for each row and a full take must see
    // false throughout.
    shown_valid_ = true;
}

void Canvas::fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint32_t rgb,
                  std::uint8_t alpha) {
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, width_);
    y1 = std::min<std::int64_t>(y1, height_);
    if (x0 >= x1 || y0 >= y1 || alpha == 0) return;
    mark_drawn(y0, y1, x0, x1);
    const std::uint32_t solid = OPAQUE_ALPHA | (rgb & 0xFFFFFF);
    std::vector<Span>& spans = span_list();
    if (x0 == 0 && x1 == width_) {
        // Across the whole width: rows of one colour stay so.
        for (std::int64_t y = y0; y < y1; ++y) {
            if (one_colour_[y] != 0) {
                // One blend stands for the whole row: white under black at alpha 128 becomes 127
                // in each channel.
                row_colour_[y] = alpha == 255 ? solid : blend_pixel(row_colour_[y], rgb, alpha);
            } else if (alpha == 255) {
                // The old pixels no longer matter, so the row turns into a single colour without
                // being written.
                one_colour_[y] = 1;
                row_colour_[y] = solid;
                ++one_colour_rows_;
            } else {
                // A blend over mixed pixels has no single result, so this row is painted below.
                spans.push_back({pixels_.data() + y * width_, width_});
            }
        }
    } else {
        if (alpha == 255) {
            settle(static_cast<int>(y0), static_cast<int>(y1), static_cast<int>(x0), static_cast<int>(x1));
        } else {
            // Blending reads what lies beneath, so the covered columns have to be written out as
            // well.
            settle(static_cast<int>(y0), static_cast<int>(y1), 0, 0);
        }
        for (std::int64_t y = y0; y < y1; ++y)
            spans.push_back({pixels_.data() + y * width_ + x0, static_cast<int>(x1 - x0)});
    }
    paint_spans(spans, make_tint(rgb, alpha));
}

void Canvas::disc(std::int64_t cx, std::int64_t cy, int radius, bool outline, std::uint32_t rgb, std::uint8_t alpha) {
    if (radius < 0 || alpha == 0) return;
    // Leaves before any row is computed, marked or settled when the bounding square misses the
    // canvas.
    if (cx + radius < 0 || cy + radius < 0 || cx - radius >= width_ || cy - radius >= height_) return;
    const DiscRow* kept = kept_disc_rows(radius, outline);
    mark_drawn(cy - radius, cy + radius + 1, cx - radius, cx + radius + 1);
    settle(static_cast<int>(std::max<std::int64_t>(cy - radius, 0)),
           static_cast<int>(std::min<std::int64_t>(cy + radius + 1, height_)), 0, 0);
    std::vector<Span>& spans = span_list();
    // One span of row y, x0..x1-1, cut to the canvas.
    const auto span = [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        x0 = std::max<std::int64_t>(x0, 0);
        x1 = std::min<std::int64_t>(x1, width_);
        if (x0 < x1) spans.push_back({pixels_.data() + y * width_ + x0, static_cast<int>(x1 - x0)});
    };
    // Clips the rows in disc coordinates: with cy 2 and radius 5, drawing begins at dy -2, which
    // is canvas row 0.
    const std::int64_t first = std::max<std::int64_t>(-radius, -cy);
    const std::int64_t last = std::min<std::int64_t>(radius, height_ - 1 - cy);
    for (std::int64_t dy = first; dy <= last; ++dy) {
        const DiscRow row = kept != nullptr ? kept[dy + radius] : disc_row(radius, dy, outline);
        const std::int64_t y = cy + dy;
        if (row.inner < 0) {
            span(y, cx - row.half, cx + row.half + 1);
        } else {
            // Both ends are exclusive on the right. With cx 10, half 2 and inner 1, the spans are
            // 8..9 and 12..13, which paint pixels 8 and 12.
            span(y, cx - row.half, cx - row.inner);
            span(y, cx + row.inner + 1, cx + row.half + 1);
        }
    }
    paint_spans(spans, make_tint(rgb, alpha));
}

void Canvas::image(const Image& source, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                   bool use_alpha, std::uint8_t alpha) {
    if (source.width <= 0 || source.height <= 0 || alpha == 0 || x1 == x2 || y1 == y2) return;
    const bool mirror_x = x2 < x1;
    const bool mirror_y = y2 < y1;
    // The range stays half-open after the swap: x1 = 10, x2 = 4 covers columns 4..9, and mirror_x
    // alone remembers the flip.
    if (mirror_x) std::swap(x1, x2);
    if (mirror_y) std::swap(y1, y2);
    const int left = static_cast<int>(std::max<std::int64_t>(x1, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(y1, 0));
    const int right = static_cast<int>(std::min<std::int64_t>(x2, width_));
    const int bottom = static_cast<int>(std::min<std::int64_t>(y2, height_));
    if (left >= right || top >= bottom) return;
    mark_drawn(top, bottom, left, right);
    const bool plain = !use_alpha || source.opaque;
    const bool unscaled = x2 - x1 == source.width && y2 - y1 == source.height && !mirror_x && !mirror_y;
    if (plain && alpha == 255) {
        // Every pixel in the rectangle will be overwritten, so its columns need no background;
        // otherwise the loop below may blend with them or leave them showing.
        settle(top, bottom, left, right);
    } else {
        settle(top, bottom, 0, 0);
    }

    if (plain && alpha == 255 && unscaled) {  // a straight copy, row by row
        for (int y = top; y < bottom; ++y) {
            // Skips the part of the source cut off by the canvas edge: with y1 = -2, canvas row 0
            // reads source row 2.
            const std::uint32_t* from = source.pixels.data() + (y - y1) * source.width + (left - x1);
            copy_span(pixels_.data() + static_cast<std::size_t>(y) * width_ + left, from,
                      static_cast<std::size_t>(right - left), source.opaque);
        }
        return;
    }

    std::vector<int> columns;
    std::vector<int> rows;
    // Source columns and rows are worked out once, so the pixel loop does only lookups.
    sample_positions(x1, x2 - x1, source.width, mirror_x, left, right - left, &columns);
    sample_positions(y1, y2 - y1, source.height, mirror_y, top, bottom - top, &rows);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* from = source.pixels.data() + static_cast<std::size_t>(rows[y - top]) * source.width;
        std::uint32_t* to = pixels_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = left; x < right; ++x) {
            const std::uint32_t pixel = from[columns[x - left]];
            std::uint32_t opacity = plain ? 255 : pixel >> 24;
            // Pixel and draw opacity multiply: 128 and 128 give 64. The product is at most 65025,
            // within the range of div255().
            if (alpha != 255) opacity = div255(opacity * alpha);
            if (opacity == 255) {
                // The source may carry a lower alpha when it is drawn as plain, but canvas pixels
                // must stay at 255.
                to[x] = pixel | OPAQUE_ALPHA;
            } else if (opacity != 0) {
                to[x] = blend_pixel(to[x], pixel, opacity);
            }
        }
    }
}

void Canvas::mask(const Mask& ink, std::int64_t x, std::int64_t y, std::uint32_t rgb, std::uint8_t alpha) {
    if (ink.width <= 0 || ink.height <= 0 || alpha == 0) return;
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + ink.width, width_);
    const std::int64_t bottom = std::min<std::int64_t>(y + ink.height, height_);
    if (left >= right || top >= bottom) return;
    // Whole rows are written out because ink with partial or no coverage lets the background show
    // through.
    settle(static_cast<int>(top), static_cast<int>(bottom), 0, 0);
    mark_drawn(top, bottom, left, right);
    static std::vector<InkRow> rows;
    rows.clear();
    for (std::int64_t row = top; row < bottom; ++row) {
        // Both pointers start at the first visible column: with x = -3, the first three coverage
        // values of each row are skipped.
        rows.push_back({pixels_.data() + row * width_ + left, ink.coverage.data() + (row - y) * ink.width + (left - x),
                        static_cast<int>(right - left)});
    }
    ink_rows(rows.data(), static_cast<int>(rows.size()), rgb & 0xFFFFFF, alpha);
}

}  // namespace sdl_backend
