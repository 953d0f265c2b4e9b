/*
 * Copies the drawn picture back from the renderer into memory as 0x00RRGGBB pixels, row by row.
 */
#include "platform/sdl/sdl_diagnostics.h"

#include <SDL.h>

#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

bool read_picture(std::vector<std::uint32_t>* pixels) {
    if (renderer() == nullptr || picture() == nullptr) return false;
    pixels->assign(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT, 0);
    SDL_Texture* target = SDL_GetRenderTarget(renderer());
    // SDL reads from the current render target, so the picture is bound for the read and the
    // earlier target restored after.
    SDL_SetRenderTarget(renderer(), picture());
    const int read = SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                                          PICTURE_WIDTH * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetRenderTarget(renderer(), target);
    // Drops alpha: 0xFF102030 becomes 0x00102030.
    for (std::uint32_t& pixel : *pixels) pixel &= 0x00FFFFFFu;
    return read == 0;
}

}  // namespace sdl_backend
