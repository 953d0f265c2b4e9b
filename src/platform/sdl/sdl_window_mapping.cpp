// Where the picture sits in the window, and the way between window points
// and picture pixels through it. picture_view.h does the arithmetic; this
// file asks the window for its sizes.
#include <SDL.h>

#include "platform/sdl/picture_view.h"
#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

// Sizes for the mapping between window points and picture pixels.
struct Sizes {
    int window_width = 0, window_height = 0, drawable_width = 0, drawable_height = 0;
    PictureView view;
};

Sizes current_sizes() {
    Sizes sizes;
    if (!window_open()) return sizes;
    SDL_GetWindowSize(window(), &sizes.window_width, &sizes.window_height);
    SDL_Surface* surface = !picture_has_renderer() ? SDL_GetWindowSurface(window()) : nullptr;
    if (surface != nullptr) {
        sizes.drawable_width = surface->w;
        sizes.drawable_height = surface->h;
    } else {
        SDL_GetWindowSizeInPixels(window(), &sizes.drawable_width, &sizes.drawable_height);
    }
    sizes.view = fit_picture(sizes.drawable_width, sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT);
    return sizes;
}

}  // namespace

PictureView picture_view_in_window() { return current_sizes().view; }

void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y) {
    const Sizes sizes = current_sizes();
    window_to_picture(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width, sizes.drawable_height,
                      PICTURE_WIDTH, PICTURE_HEIGHT, window_x, window_y, picture_x, picture_y);
}

SDL_Rect picture_to_window(const SDL_Rect& area) {
    const Sizes sizes = current_sizes();
    const WindowArea on_window =
        picture_to_window_area(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width,
                               sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT, area.x, area.y, area.w, area.h);
    return SDL_Rect{on_window.x, on_window.y, on_window.width, on_window.height};
}

}  // namespace sdl_backend
