// Showing the picture: the game's back buffer, a 950 by 600 picture in our
// own memory (canvas.h), scaled into the window between bars, and the frame
// clock that paces the shows.
//
// Where the machine has no graphics device the picture is copied straight
// into the window's own surface (one copy a frame, no renderer); elsewhere it
// is uploaded to a streaming texture that a renderer scales on the GPU. Then
// present() waits on our own 60 Hz clock (frame_pacer.h): the display's
// refresh is no clock.
#include <SDL.h>

#include "platform/device.h"
#include "platform/platform.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/picture_view.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_diagnostics.h"

namespace sdl_backend {

namespace {

constexpr double VSYNC_SLACK = 0.5;     // with vsync kept, wait only for presents this much of a frame early
constexpr Uint64 SPIN_BELOW_US = 1500;  // closer than this to a deadline, spin instead of sleeping

struct Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;         // the picture's copy that the renderer shows
    SDL_Surface* canvas_surface = nullptr;  // the canvas's memory as a surface, in the window surface's format
    Canvas canvas;
    bool vsync_kept = false;
    FramePacer pacer;
};

Presenter shown;

// The picture shown through the window's surface. The canvas's memory is
// wrapped, not copied, as a surface of the window surface's format where that
// is 32-bit RGB (the same bytes: the canvas's alpha byte is then unused), so
// an unscaled picture is a plain copy of rows and a scaled one may be
// smoothed; any other format is converted by SDL's blitter.
bool show_on_window_surface(const PictureView& view) {
    SDL_Surface* target = SDL_GetWindowSurface(window());
    if (target == nullptr) return false;
    const Uint32 format = target->format->format;
    const bool same_bytes = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    const Uint32 wanted = same_bytes ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    if (shown.canvas_surface == nullptr || shown.canvas_surface->format->format != wanted) {
        SDL_FreeSurface(shown.canvas_surface);
        shown.canvas_surface = SDL_CreateRGBSurfaceWithFormatFrom(shown.canvas.pixels(), PICTURE_WIDTH, PICTURE_HEIGHT,
                                                                  32, shown.canvas.pitch_bytes(), wanted);
        if (shown.canvas_surface == nullptr) return false;
        SDL_SetSurfaceBlendMode(shown.canvas_surface, SDL_BLENDMODE_NONE);
    }
    complete_picture();
    // The bars, then the picture.
    const std::uint32_t rgb = background_rgb();
    const Uint32 bar = SDL_MapRGB(target->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const SDL_Rect bars[4] = {{0, 0, target->w, view.y},
                              {0, view.y + view.height, target->w, target->h - view.y - view.height},
                              {0, view.y, view.x, view.height},
                              {view.x + view.width, view.y, target->w - view.x - view.width, view.height}};
    for (const SDL_Rect& area : bars) {
        if (area.w > 0 && area.h > 0) SDL_FillRect(target, &area, bar);
    }
    SDL_Rect area{view.x, view.y, view.width, view.height};
    int copied = 0;
    if (view.width == PICTURE_WIDTH && view.height == PICTURE_HEIGHT) {
        copied = SDL_BlitSurface(shown.canvas_surface, nullptr, target, &area);
    } else if (view.whole_scale || !same_bytes) {
        copied = SDL_BlitScaled(shown.canvas_surface, nullptr, target, &area);
    } else {
        copied = SDL_SoftStretchLinear(shown.canvas_surface, nullptr, target, &area);
    }
    return SDL_UpdateWindowSurface(window()) == 0 && copied == 0;
}

// The picture shown through the renderer: uploaded, scaled by the renderer.
bool show_with_renderer(const PictureView& view) {
    const bool uploaded =
        SDL_UpdateTexture(shown.picture, nullptr, shown.canvas.pixels(), shown.canvas.pitch_bytes()) == 0;
    const std::uint32_t rgb = background_rgb();
    SDL_SetRenderDrawBlendMode(shown.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(shown.renderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    SDL_RenderClear(shown.renderer);
    SDL_SetTextureScaleMode(shown.picture, view.whole_scale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect area{view.x, view.y, view.width, view.height};
    const int copied = SDL_RenderCopy(shown.renderer, shown.picture, nullptr, &area);
    SDL_RenderPresent(shown.renderer);
    return uploaded && copied == 0;
}

// Sizes for the mapping between window points and picture pixels.
struct Sizes {
    int window_width = 0, window_height = 0, drawable_width = 0, drawable_height = 0;
    PictureView view;
};

Sizes current_sizes() {
    Sizes sizes;
    if (!window_open()) return sizes;
    SDL_GetWindowSize(window(), &sizes.window_width, &sizes.window_height);
    SDL_Surface* surface = shown.renderer == nullptr ? SDL_GetWindowSurface(window()) : nullptr;
    if (surface != nullptr) {
        sizes.drawable_width = surface->w;
        sizes.drawable_height = surface->h;
    } else {
        SDL_GetWindowSizeInPixels(window(), &sizes.drawable_width, &sizes.drawable_height);
    }
    sizes.view = fit_picture(sizes.drawable_width, sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT);
    return sizes;
}

// Waits on the performance counter until `deadline`: sleeps while more than
// about a millisecond is left (sleeps overshoot), then spins.
void wait_until(Uint64 deadline) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    for (;;) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const Uint64 left_us = (deadline - now) * 1000000 / frequency;
        if (left_us > SPIN_BELOW_US) SDL_Delay(static_cast<Uint32>((left_us - 1000) / 1000));
    }
}

}  // namespace

// The back buffer, and what shows it: a renderer and its texture, or where
// none can be made (or none is wanted), the window's surface.
bool create_picture(bool draw_to_window_surface) {
    if (!draw_to_window_surface) shown.renderer = create_renderer(window(), &shown.vsync_kept);
    if (shown.renderer != nullptr) {
        shown.picture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          PICTURE_WIDTH, PICTURE_HEIGHT);
        if (shown.picture == nullptr) return false;
        SDL_SetTextureBlendMode(shown.picture, SDL_BLENDMODE_NONE);
    } else if (SDL_GetWindowSurface(window()) == nullptr) {
        return false;
    }
    shown.canvas.resize(PICTURE_WIDTH, PICTURE_HEIGHT);
    shown.canvas.clear(background_rgb());
    return true;
}

void destroy_picture() {
    SDL_FreeSurface(shown.canvas_surface);
    shown.canvas_surface = nullptr;
    if (shown.picture != nullptr) SDL_DestroyTexture(shown.picture);
    if (shown.renderer != nullptr) SDL_DestroyRenderer(shown.renderer);
    shown.picture = nullptr;
    shown.renderer = nullptr;
    shown.vsync_kept = false;
    shown.canvas.resize(0, 0);
}

Canvas& canvas() { return shown.canvas; }

void complete_picture() { shown.canvas.pixels(); }

bool show_picture() {
    if (!window_open()) return false;
    const PictureView view = current_sizes().view;
    return shown.renderer != nullptr ? show_with_renderer(view) : show_on_window_surface(view);
}

void start_frame_clock() {
    shown.pacer = make_pacer(SDL_GetPerformanceFrequency(), FRAME_RATE, shown.vsync_kept ? VSYNC_SLACK : 0.0);
}

void wait_for_next_frame() { wait_until(next_frame_deadline(shown.pacer, SDL_GetPerformanceCounter())); }

void restart_frame_clock() { restart_pacer(shown.pacer); }

void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y) {
    const Sizes sizes = current_sizes();
    window_to_picture(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width,
                      sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT, window_x, window_y, picture_x, picture_y);
}

SDL_Rect picture_to_window(const SDL_Rect& area) {
    const Sizes sizes = current_sizes();
    const WindowArea on_window =
        picture_to_window_area(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width,
                               sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT, area.x, area.y, area.w, area.h);
    return SDL_Rect{on_window.x, on_window.y, on_window.width, on_window.height};
}

const char* presenter_name() {
    SDL_RendererInfo info{};
    if (shown.renderer == nullptr) return "window surface";
    return SDL_GetRendererInfo(shown.renderer, &info) == 0 && info.name != nullptr ? info.name : "?";
}

bool vsync_kept() { return shown.vsync_kept; }

}  // namespace sdl_backend

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace platform;
using namespace sdl_backend;

int present() {
    if (!sdl_backend::window_open()) return -1;
    const bool on_screen = sdl_backend::show_picture();
    sdl_backend::wait_for_next_frame();
    return on_screen ? 0 : -1;
}

}  // namespace device
