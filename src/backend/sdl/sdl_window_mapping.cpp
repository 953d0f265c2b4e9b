// Where the picture sits in the window, and the way between window points
// and picture pixels through it. picture_view.h does the arithmetic; this
// file asks the window for its sizes.
#include <SDL.h>

#include "backend/sdl/sdl_backend.h"
#include "picture/picture_view.h"

namespace sdl_backend {

namespace {

// Sizes for the mapping between window points and picture pixels.
struct Sizes {
    MappingSizes mapping{0, 0, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT};
    PictureView view;
};

constexpr Uint32 SERVER_SIZE_REFRESH_MS = 500;  // the server's size is asked again this often, at least

// The window's size as the window server has it, asked again whenever SDL's
// idea of the size changes and every SERVER_SIZE_REFRESH_MS: a round trip
// to the server is too dear for every frame.
struct ServerSize {
    int sdl_width = -1, sdl_height = -1;  // SDL's size when last asked
    Uint32 asked_at = 0;
    bool known = false;
    int width = 0, height = 0;
};

ServerSize server;

// SDL's window size, held to what the server really gave.
void window_size(int* width, int* height) {
    SDL_GetWindowSize(window(), width, height);
    const Uint32 now = SDL_GetTicks();
    if (*width != server.sdl_width || *height != server.sdl_height || now - server.asked_at >= SERVER_SIZE_REFRESH_MS) {
        server.sdl_width = *width;
        server.sdl_height = *height;
        server.asked_at = now;
        server.known = window_size_on_server(window(), &server.width, &server.height);
    }
    if (!server.known) return;
    *width = SDL_min(*width, server.width);
    *height = SDL_min(*height, server.height);
}

Sizes current_sizes() {
    Sizes sizes;
    if (!window_open()) return sizes;
    MappingSizes& mapping = sizes.mapping;
    window_size(&mapping.window_width, &mapping.window_height);
    SDL_Surface* surface = !picture_has_renderer() ? SDL_GetWindowSurface(window()) : nullptr;
    if (surface != nullptr) {
        mapping.drawable_width = surface->w;
        mapping.drawable_height = surface->h;
    } else {
        SDL_GetWindowSizeInPixels(window(), &mapping.drawable_width, &mapping.drawable_height);
    }
    if (server.known) {
        // X counts in pixels: only the top-left part the window shows is drawn for.
        mapping.drawable_width = SDL_min(mapping.drawable_width, mapping.window_width);
        mapping.drawable_height = SDL_min(mapping.drawable_height, mapping.window_height);
    }
    sizes.view = fit_picture(mapping.drawable_width, mapping.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT);
    return sizes;
}

}  // namespace

PictureView picture_view_in_window() { return current_sizes().view; }

void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y) {
    const Sizes sizes = current_sizes();
    window_to_picture(sizes.view, sizes.mapping, window_x, window_y, picture_x, picture_y);
}

SDL_Rect picture_to_window(const SDL_Rect& area) {
    const Sizes sizes = current_sizes();
    const Area on_window = picture_to_window_area(sizes.view, sizes.mapping, Area{area.x, area.y, area.w, area.h});
    return SDL_Rect{on_window.x, on_window.y, on_window.width, on_window.height};
}

}  // namespace sdl_backend
