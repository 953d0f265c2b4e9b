// Showing the picture: the game's back buffer, a 950 by 600 picture in our
// own memory (canvas.h), scaled into the window between bars.
//
// Only what changed is shown: the canvas knows the rows that differ from the
// picture it last handed out. Where the machine has no graphics device those
// rows are scaled by our own loop (picture_scaler.h) straight into the
// window's own surface, and only their area is handed to the window system;
// elsewhere they are uploaded to a streaming texture that a renderer scales
// on the GPU. Then
// present() sleeps on our own 60 Hz clock (sdl_frame_clock.cpp): the
// display's refresh is no clock.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "picture/picture_scaler.h"
#include "picture/picture_view.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

struct Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;         // the picture's copy that the renderer shows
    SDL_Surface* canvas_surface = nullptr;  // the canvas's memory as a surface, in the window surface's format
    Canvas canvas;
    bool vsync_kept = false;
    std::vector<RowBand> bands;     // the picture's rows changed since the last show
    std::vector<SDL_Rect> updated;  // the window areas they cover
    ScaleMap scale;                 // the picture to its size in the window
    // What the window's surface was last given, to know when it needs the
    // whole picture and its bars again.
    SDL_Surface* drawn_surface = nullptr;
    int drawn_width = 0;
    int drawn_height = 0;
    PictureView drawn_view;
    bool show_whole = true;
};

Presenter shown;

bool same_view(const PictureView& a, const PictureView& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// True when the window's surface must be given the whole picture and its
// bars: the first show, a new or resized surface, a new place for the
// picture, or the window asked for it (uncovered).
bool needs_whole_picture(SDL_Surface* target, const PictureView& view) {
    return shown.show_whole || target != shown.drawn_surface || target->w != shown.drawn_width ||
           target->h != shown.drawn_height || !same_view(view, shown.drawn_view);
}

void fill_bars(SDL_Surface* target, const PictureView& view) {
    const std::uint32_t rgb = background_rgb();
    const Uint32 bar = SDL_MapRGB(target->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const SDL_Rect bars[4] = {{0, 0, target->w, view.y},
                              {0, view.y + view.height, target->w, target->h - view.y - view.height},
                              {0, view.y, view.x, view.height},
                              {view.x + view.width, view.y, target->w - view.x - view.width, view.height}};
    for (const SDL_Rect& area : bars) {
        if (area.w > 0 && area.h > 0) SDL_FillRect(target, &area, bar);
    }
}

// The changed bands scaled into the surface by our own loop (picture_scaler.h):
// the surface holds the canvas's bytes.
void scale_bands_into(SDL_Surface* target, const PictureView& view) {
    if (shown.scale.width != view.width || shown.scale.height != view.height) {
        shown.scale = make_scale_map(PICTURE_WIDTH, PICTURE_HEIGHT, view.width, view.height);
    }
    const int pitch = target->pitch / 4;
    std::uint32_t* area =
        static_cast<std::uint32_t*>(target->pixels) + static_cast<std::ptrdiff_t>(view.y) * pitch + view.x;
    for (const RowBand& band : shown.bands) {
        scale_rows(shown.scale, shown.canvas.memory(), PICTURE_WIDTH, area, pitch, band);
        const RowBand rows = destination_rows(shown.scale, band);
        if (rows.last > rows.first)
            shown.updated.push_back({view.x, view.y + rows.first, view.width, rows.last - rows.first});
    }
}

// The changed bands through SDL's blitter, for a surface of another format.
bool blit_bands_into(SDL_Surface* target, const PictureView& view) {
    if (shown.canvas_surface == nullptr) {
        shown.canvas_surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(shown.canvas.memory()),
                                                                  PICTURE_WIDTH, PICTURE_HEIGHT, 32,
                                                                  shown.canvas.pitch_bytes(), SDL_PIXELFORMAT_ARGB8888);
        if (shown.canvas_surface == nullptr) return false;
        SDL_SetSurfaceBlendMode(shown.canvas_surface, SDL_BLENDMODE_NONE);
    }
    bool copied = true;
    for (const RowBand& band : shown.bands) {
        // Window rows of the band, rounded out to whole rows.
        const int top = view.y + band.first * view.height / PICTURE_HEIGHT;
        const int bottom = view.y + (band.last * view.height + PICTURE_HEIGHT - 1) / PICTURE_HEIGHT;
        SDL_Rect from{0, band.first, PICTURE_WIDTH, band.last - band.first};
        SDL_Rect to{view.x, top, view.width, bottom - top};
        copied = SDL_BlitScaled(shown.canvas_surface, &from, target, &to) == 0 && copied;
        shown.updated.push_back({view.x, top, view.width, bottom - top});
    }
    return copied;
}

// The picture shown through the window's surface: only the rows that changed
// since the last show are scaled into it and handed to the window system;
// a frame that changed nothing hands it nothing.
bool show_on_window_surface(const PictureView& view) {
    SDL_Surface* target = SDL_GetWindowSurface(window());
    if (target == nullptr) return false;
    const Uint32 format = target->format->format;
    const bool same_bytes =
        (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) && !SDL_MUSTLOCK(target);
    const bool whole = needs_whole_picture(target, view);
    if (whole) {
        shown.canvas.forget_shown();
        fill_bars(target, view);
    }
    shown.canvas.take_changed_rows(&shown.bands);
    shown.updated.clear();
    bool copied = true;
    if (same_bytes) {
        scale_bands_into(target, view);
    } else {
        copied = blit_bands_into(target, view);
    }
    if (whole) shown.updated.assign(1, SDL_Rect{0, 0, target->w, target->h});
    shown.drawn_surface = target;
    shown.drawn_width = target->w;
    shown.drawn_height = target->h;
    shown.drawn_view = view;
    shown.show_whole = false;
    if (shown.updated.empty()) return copied;
    return SDL_UpdateWindowSurfaceRects(window(), shown.updated.data(), static_cast<int>(shown.updated.size())) == 0 &&
           copied;
}

// The picture shown through the renderer: the band from the first to the
// last changed row uploaded, the whole scaled by the renderer.
bool show_with_renderer(const PictureView& view) {
    if (shown.show_whole) shown.canvas.forget_shown();
    shown.show_whole = false;
    shown.canvas.take_changed_rows(&shown.bands);
    bool uploaded = true;
    if (!shown.bands.empty()) {
        const int first = shown.bands.front().first;
        const SDL_Rect band{0, first, PICTURE_WIDTH, shown.bands.back().last - first};
        uploaded = SDL_UpdateTexture(shown.picture, &band,
                                     shown.canvas.memory() + static_cast<std::ptrdiff_t>(first) * PICTURE_WIDTH,
                                     shown.canvas.pitch_bytes()) == 0;
    }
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
    shown.drawn_surface = nullptr;
    shown.show_whole = true;
}

void show_whole_picture_next() { shown.show_whole = true; }

Canvas& canvas() { return shown.canvas; }

void complete_picture() { shown.canvas.pixels(); }

bool show_picture() {
    if (!window_open()) return false;
    const PictureView view = picture_view_in_window();
    return shown.renderer != nullptr ? show_with_renderer(view) : show_on_window_surface(view);
}

const char* presenter_name() {
    SDL_RendererInfo info{};
    if (shown.renderer == nullptr) return "window surface";
    return SDL_GetRendererInfo(shown.renderer, &info) == 0 && info.name != nullptr ? info.name : "?";
}

bool vsync_kept() { return shown.vsync_kept; }

bool picture_has_renderer() { return shown.renderer != nullptr; }

}  // namespace sdl_backend

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int present() {
    if (!sdl_backend::window_open()) return -1;
    const bool on_screen = sdl_backend::show_picture();
    sdl_backend::wait_for_next_frame();
    sdl_backend::clock_frame_presented();
    return on_screen ? 0 : -1;
}

}  // namespace device
