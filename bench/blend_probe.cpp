// Where the software renderer's time goes: the cost per pixel of the ways a
// translucent rectangle or disc can be drawn into the 950 by 600 picture,
// measured on the headless software renderer. A probe for choosing how the
// backend draws, not a test.
#include <SDL.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game_folder.h"

namespace {

constexpr int W = 950, H = 600;
constexpr int RADIUS = 64;  // the halo of a large bubble
constexpr int SIDE = 2 * RADIUS + 1;

double ns_per_pixel(double start_ms, double pixels) { return (thread_cpu_ms() - start_ms) * 1e6 / pixels; }

// A constant colour blended over a row of ARGB pixels, four at a time with
// SSE2: (colour * a + pixel * (255 - a) + 128) / 255 per channel, exact.
void blend_row_sse2(std::uint32_t* row, int n, std::uint32_t colour, unsigned alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - alpha));
    const __m128i source = _mm_add_epi16(
        _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero),
                        _mm_set1_epi16(static_cast<short>(alpha))),
        _mm_set1_epi16(128));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), keep), source);
        __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), keep), source);
        low = _mm_srli_epi16(_mm_add_epi16(low, _mm_srli_epi16(low, 8)), 8);
        high = _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(high, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t t = (colour >> shift & 0xFF) * alpha + (row[i] >> shift & 0xFF) * (255 - alpha) + 128;
            out |= ((t + (t >> 8)) >> 8) << shift;
        }
        row[i] = out;
    }
}

SDL_Texture* disc_texture(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    std::vector<Uint32> pixels(SIDE * SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const int dx = x - RADIUS, dy = y - RADIUS;
            const bool inside = dx * dx + dy * dy <= RADIUS * RADIUS;
            pixels[y * SIDE + x] = inside ? (Uint32(a) << 24 | Uint32(r) << 16 | Uint32(g) << 8 | b) : 0;
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, SIDE, SIDE);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), SIDE * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace

int main() {
    use_headless_sdl();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, W, H, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    SDL_SetRenderTarget(renderer, picture);
    const int rounds = 60;

    std::printf("cost per pixel on the software renderer (950 by 600 ARGB picture):\n");
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
    double start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    std::printf("  blended rectangle, SDL_RenderFillRect:            %6.2f ns\n", ns_per_pixel(start, 1.0 * rounds * W * H));

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    std::printf("  opaque rectangle, SDL_RenderFillRect:             %6.2f ns\n", ns_per_pixel(start, 1.0 * rounds * W * H));

    std::vector<std::uint32_t> own(W * H, 0xFF3080C0u);
    start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) {
        const std::uint32_t a = 128, keep = 255 - a, r = 0, g = 0, b = 0;
        for (std::uint32_t& p : own) {
            const std::uint32_t dr = p >> 16 & 0xFF, dg = p >> 8 & 0xFF, db = p & 0xFF;
            p = 0xFF000000u | ((r * a + dr * keep + 127) / 255) << 16 | ((g * a + dg * keep + 127) / 255) << 8 |
                (b * a + db * keep + 127) / 255;
        }
    }
    std::printf("  blended rectangle, a plain loop on own pixels:    %6.2f ns  (checksum %u)\n",
                ns_per_pixel(start, 1.0 * rounds * W * H), own[W * H / 2] & 0xFF);

    start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i)
        for (int y = 0; y < H; ++y) blend_row_sse2(&own[y * W], W, 0xFF000000u, 128);
    std::printf("  blended rectangle, SSE2 loop on own pixels:       %6.2f ns  (checksum %u)\n",
                ns_per_pixel(start, 1.0 * rounds * W * H), own[W * H / 2] & 0xFF);

    const int discs = 2000;
    SDL_Texture* white = disc_texture(renderer, 255, 255, 255, 255);
    SDL_SetTextureColorMod(white, 255, 255, 200);
    SDL_SetTextureAlphaMod(white, 24);
    start = thread_cpu_ms();
    for (int i = 0; i < discs; ++i) {
        SDL_Rect at{(i * 97) % (W - SIDE), (i * 53) % (H - SIDE), SIDE, SIDE};
        SDL_RenderCopy(renderer, white, nullptr, &at);
    }
    SDL_RenderFlush(renderer);
    std::printf("  disc r64, white texture tinted by colour and alpha modulation: %6.2f ns per box pixel\n",
                ns_per_pixel(start, 1.0 * discs * SIDE * SIDE));

    SDL_Texture* tinted = disc_texture(renderer, 255, 255, 200, 24);
    start = thread_cpu_ms();
    for (int i = 0; i < discs; ++i) {
        SDL_Rect at{(i * 97) % (W - SIDE), (i * 53) % (H - SIDE), SIDE, SIDE};
        SDL_RenderCopy(renderer, tinted, nullptr, &at);
    }
    SDL_RenderFlush(renderer);
    std::printf("  disc r64, texture with colour and alpha baked in:              %6.2f ns per box pixel\n",
                ns_per_pixel(start, 1.0 * discs * SIDE * SIDE));

    std::vector<SDL_Rect> spans;
    for (int dy = -RADIUS; dy <= RADIUS; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= RADIUS * RADIUS) ++half;
        spans.push_back(SDL_Rect{RADIUS - half, RADIUS + dy, 2 * half + 1, 1});
    }
    long disc_pixels = 0;
    for (const SDL_Rect& s : spans) disc_pixels += s.w;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 255, 255, 200, 24);
    start = thread_cpu_ms();
    for (int i = 0; i < discs; ++i) {
        std::vector<SDL_Rect> moved = spans;
        for (SDL_Rect& s : moved) {
            s.x += (i * 97) % (W - SIDE);
            s.y += (i * 53) % (H - SIDE);
        }
        SDL_RenderFillRects(renderer, moved.data(), static_cast<int>(moved.size()));
    }
    SDL_RenderFlush(renderer);
    const double per_disc_pixel = ns_per_pixel(start, 1.0 * discs * disc_pixels);
    std::printf("  disc r64, one blended rectangle per row:                        %6.2f ns per disc pixel "
                "(%.2f per box pixel)\n", per_disc_pixel, per_disc_pixel * disc_pixels / (SIDE * SIDE));
    SDL_Quit();
    return 0;
}
