/*
 * Copies out the back buffer and the window's pixel size, asking window_open() before touching
 * either.
 */
#include "backend/sdl/sdl_diagnostics.h"

#include <SDL.h>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

bool read_picture(std::vector<std::uint32_t>* pixels) {
    if (!window_open()) return false;
    Canvas& picture = canvas();
    pixels->assign(picture.pixels(), picture.pixels() + static_cast<std::size_t>(picture.width()) * picture.height());
    // Drops the top byte, so 0xFF102030 reads as 0x00102030.
    for (std::uint32_t& pixel : *pixels) pixel &= 0x00FFFFFFu;
    return true;
}

void window_pixels(int* width, int* height) {
    *width = 0;
    *height = 0;
    // After end() window() is nullptr, so the zeros stand.
    if (window_open()) SDL_GetWindowSizeInPixels(window(), width, height);
}

}  // namespace sdl_backend
