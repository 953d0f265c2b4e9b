// Which renderer shows the picture, and whether its vsync is a clock.
//
// Vsync is kept only where it is a true 60 Hz blank: a display near 60 Hz
// whose presents, measured, take 16.67 ms each. Everywhere else the renderer
// does not wait and our own frame clock (frame_pacer.h) keeps the time.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backend/sdl/frame_pacer.h"
#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

constexpr int CALIBRATION_WARMUP = 2;    // presents before the vsync measurement
constexpr int CALIBRATION_PRESENTS = 6;  // presents measured
constexpr double VSYNC_PERIOD_MS = 1000.0 / FRAME_RATE;
constexpr double VSYNC_TOLERANCE_MS = 0.4;  // a measured present period this close to 16.67 ms is real vsync
constexpr int COST_WARMUP = 2;              // frames before the renderer's cost is measured
constexpr int COST_FRAMES = 10;             // frames measured (Windows counts CPU time in ticks of 15.6 ms)
// A frame that costs a renderer more CPU time than this is drawn by the CPU:
// the window's surface shows the picture for about 1 ms (ms).
constexpr double CPU_DRAWN_FRAME_MS = 4.0;

double now_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

bool display_near_60hz(SDL_Window* window) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) != 0) return false;
    return mode.refresh_rate >= FRAME_RATE - 1 && mode.refresh_rate <= FRAME_RATE + 1;
}

// Presents a few black frames and measures them: only a real 60 Hz blank
// takes 16.67 ms a present (simulated vsync runs in whole milliseconds).
bool presents_take_a_frame(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    for (int i = 0; i < CALIBRATION_WARMUP; ++i) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    const double start = now_ms();
    for (int i = 0; i < CALIBRATION_PRESENTS; ++i) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    const double period = (now_ms() - start) / CALIBRATION_PRESENTS;
    return period > VSYNC_PERIOD_MS - VSYNC_TOLERANCE_MS && period < VSYNC_PERIOD_MS + VSYNC_TOLERANCE_MS;
}

// The renderer named through SDL_RENDER_DRIVER, or nullptr where none is.
const char* render_driver_asked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver != nullptr && driver[0] != '\0' ? driver : nullptr;
}

bool is_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The CPU time, every thread's, that one frame of the game's picture costs
// `renderer`: the whole picture uploaded, copied and presented, measured
// over COST_FRAMES frames after COST_WARMUP.
double frame_cpu_ms(SDL_Renderer* renderer) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             PICTURE_WIDTH, PICTURE_HEIGHT);
    if (texture == nullptr) return 0;
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT, 0x00203040u);
    double start = 0;
    for (int i = 0; i < COST_WARMUP + COST_FRAMES; ++i) {
        if (i == COST_WARMUP) start = process_cpu_ms();
        SDL_UpdateTexture(texture, nullptr, pixels.data(), PICTURE_WIDTH * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    const double cost = (process_cpu_ms() - start) / COST_FRAMES;
    SDL_DestroyTexture(texture);
    return cost;
}

}  // namespace

// Without a graphics device OpenGL is Mesa's llvmpipe: measured here, 100 ms
// and 70 MB just to start it, and slower than a plain copy of the picture
// into the window's surface, which then shows the game instead. Where that
// cannot be told beforehand, the renderer's cost of a frame tells it.
bool wants_software_rendering() {
    const char* driver = render_driver_asked();
    return driver != nullptr ? SDL_strcasecmp(driver, "software") == 0 : no_graphics_device();
}

SDL_Renderer* create_renderer(SDL_Window* window, bool* vsync_kept) {
    *vsync_kept = false;
    SDL_Renderer* renderer = nullptr;
    if (display_near_60hz(window)) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer != nullptr && (is_software(renderer) || !presents_take_a_frame(renderer))) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        } else if (renderer != nullptr) {
            *vsync_kept = true;
        }
    }
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    // Chosen by SDL_RENDER_DRIVER: taken as it is.
    if (renderer == nullptr || render_driver_asked() != nullptr) return renderer;
    if (frame_cpu_ms(renderer) > CPU_DRAWN_FRAME_MS) {
        SDL_DestroyRenderer(renderer);
        *vsync_kept = false;
        return nullptr;
    }
    return renderer;
}

}  // namespace sdl_backend
