#include "platform/sdl/canvas_blend.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace sdl_backend {

namespace {

constexpr int ALIGN_FROM_PIXELS = 128;  // spans this long are blended on whole cache lines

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

}  // namespace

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

bool use_blend_loop(BlendLoop loop) {
    if (!supported(loop)) return false;
    blend_loop = loop;
    return true;
}

}  // namespace sdl_backend
