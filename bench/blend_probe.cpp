// Cost per pixel of the shapes the game draws most: a translucent rectangle
// over the whole 950 by 600 picture, an opaque one, and the 64-pixel disc of
// a large bubble's halo. Each drawn by SDL's software renderer into a target
// texture, and by the backend's own canvas with the blending loop this
// processor runs. A probe that shows why the backend draws for itself, not
// a test.
//   blend_probe [--smoke]   (--smoke: a few shapes, that it runs, for the tests)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game_folder.h"
#include "picture/canvas.h"

namespace {

constexpr int W = 950, H = 600;
constexpr int RADIUS = 64;  // the halo of a large bubble
constexpr int SIDE = 2 * RADIUS + 1;
int rounds = 60;                                   // full-screen rectangles of each kind
int discs = 2000;                                  // halos
constexpr int SMOKE_ROUNDS = 1, SMOKE_DISCS = 10;  // with --smoke: that it runs, for the tests

double ns_per_pixel(double start_ms, double pixels) { return (thread_cpu_ms() - start_ms) * 1e6 / pixels; }

long disc_pixels() {
    long count = 0;
    for (int dy = -RADIUS; dy <= RADIUS; ++dy) count += 2L * sdl_backend::disc_half_width(RADIUS, dy) + 1;
    return count;
}

SDL_Texture* white_disc(SDL_Renderer* renderer) {
    std::vector<Uint32> pixels(SIDE * SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const int dx = x - RADIUS, dy = y - RADIUS;
            pixels[y * SIDE + x] = dx * dx + dy * dy <= RADIUS * RADIUS ? 0xFFFFFFFFu : 0;
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, SIDE, SIDE);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), SIDE * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void sdl_renderer_figures() {
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, W, H, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    SDL_SetRenderTarget(renderer, picture);
    std::printf("SDL's software renderer, into a 950 by 600 target texture:\n");

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
    double start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    std::printf("  translucent rectangle        %6.2f ns a pixel\n", ns_per_pixel(start, 1.0 * rounds * W * H));

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    std::printf("  opaque rectangle             %6.2f ns a pixel\n", ns_per_pixel(start, 1.0 * rounds * W * H));

    SDL_Texture* disc = white_disc(renderer);
    SDL_SetTextureColorMod(disc, 255, 255, 200);
    SDL_SetTextureAlphaMod(disc, 24);
    start = thread_cpu_ms();
    for (int i = 0; i < discs; ++i) {
        SDL_Rect at{(i * 97) % (W - SIDE), (i * 53) % (H - SIDE), SIDE, SIDE};
        SDL_RenderCopy(renderer, disc, nullptr, &at);
    }
    SDL_RenderFlush(renderer);
    std::printf("  disc r64 (tinted texture)    %6.2f ns a disc pixel\n",
                ns_per_pixel(start, 1.0 * discs * static_cast<double>(disc_pixels())));
    SDL_DestroyTexture(disc);
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

void canvas_figures() {
    sdl_backend::Canvas canvas;
    canvas.resize(W, H);
    canvas.clear(0x3080C0);
    // One pixel in from either side: a fill across the whole width of a row
    // that holds one colour costs one colour, not a pass over its pixels.
    const double area = (W - 2.0) * H;
    std::printf("the backend's canvas, the same shapes (rectangles 948 pixels wide):\n");
    canvas.pixels();
    double start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) canvas.fill(1, 0, W - 1, H, 0x102030u + static_cast<std::uint32_t>(i), 255);
    std::printf("  opaque rectangle             %6.2f ns a pixel\n", ns_per_pixel(start, rounds * area));
    start = thread_cpu_ms();
    for (int i = 0; i < rounds; ++i) canvas.fill(1, 0, W - 1, H, 0, 128);
    const double rectangle = ns_per_pixel(start, rounds * area);
    start = thread_cpu_ms();
    for (int i = 0; i < discs; ++i)
        canvas.disc(RADIUS + (i * 97) % (W - SIDE), RADIUS + (i * 53) % (H - SIDE), RADIUS, false, 0xFFFFC8, 24);
    const double disc = ns_per_pixel(start, 1.0 * discs * static_cast<double>(disc_pixels()));
    std::printf("  translucent rectangle        %6.2f ns a pixel\n", rectangle);
    std::printf("  disc r64                     %6.2f ns a disc pixel\n", disc);
    std::printf("(checksum %u)\n", canvas.pixels()[W * H / 2] & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (take_flag(&argc, argv, "--smoke")) {
        rounds = SMOKE_ROUNDS;
        discs = SMOKE_DISCS;
    }
    use_headless_sdl();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    sdl_renderer_figures();
    canvas_figures();
    SDL_Quit();
    return 0;
}
