// Which renderer shows the picture, and whether its vsync is a clock.
//
// Vsync is kept only where it is a true 60 Hz blank: a display near 60 Hz
// whose presents, measured, take 16.67 ms each. Everywhere else the renderer
// does not wait and our own frame clock (frame_pacer.h) keeps the time.
#include <unistd.h>

#include <SDL.h>

#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

constexpr int CALIBRATION_WARMUP = 2;    // presents before the vsync measurement
constexpr int CALIBRATION_PRESENTS = 6;  // presents measured
constexpr double VSYNC_PERIOD_MS = 1000.0 / FRAME_RATE;
constexpr double VSYNC_TOLERANCE_MS = 0.4;  // a measured present period this close to 16.67 ms is real vsync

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

}  // namespace

// Without a graphics device OpenGL is Mesa's llvmpipe: measured here, 100 ms
// and 70 MB just to start it, and slower than a plain copy of the picture
// into the window's surface, which then shows the game instead.
bool wants_software_rendering() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver != nullptr && driver[0] != '\0') return SDL_strcasecmp(driver, "software") == 0;
#ifdef __linux__
    return ::access("/dev/dri", F_OK) != 0 && ::access("/dev/nvidia0", F_OK) != 0;
#else
    return false;
#endif
}

SDL_Renderer* create_renderer(SDL_Window* window, bool* vsync_kept) {
    if (display_near_60hz(window)) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer != nullptr) {
            SDL_RendererInfo info;
            const bool software =
                SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            if (!software && presents_take_a_frame(renderer)) {
                *vsync_kept = true;
                return renderer;
            }
            SDL_DestroyRenderer(renderer);
        }
    }
    *vsync_kept = false;
    return SDL_CreateRenderer(window, -1, 0);
}

}  // namespace sdl_backend
