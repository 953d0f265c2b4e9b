// The game's font handles: a fixed table of them, each naming a kept font
// (sdl_fonts.cpp), drawn smoothed. A handle's end closes no font: the
// ranking board creates and deletes three in every frame.
#include <algorithm>
#include <iterator>

#include "backend/sdl/sdl_diagnostics.h"
#include "backend/sdl/sdl_fonts.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr int FONT_HANDLES = 64;  // live font handles at once

struct FontHandle {
    bool used = false;
    int font = -1;  // a kept font (kept_font_at)
};

FontHandle handles[FONT_HANDLES];

FontHandle* handle_at(int font) {
    if (font < 0 || font >= FONT_HANDLES || !handles[font].used) return nullptr;
    return &handles[font];
}

void close_handle(FontHandle* h) { *h = FontHandle(); }

}  // namespace

void close_font_handles() {
    for (FontHandle& h : handles) close_handle(&h);
}

int live_font_handles() {
    return static_cast<int>(
        std::count_if(std::begin(handles), std::end(handles), [](const FontHandle& h) { return h.used; }));
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void draw_text_font(int x, int y, const char* sjis_text, Colour colour, int font, Colour /*edge*/, int /*vertical*/) {
    FontHandle* h = handle_at(font);
    if (h != nullptr) draw_utf8(x, y, h->font, BLENDED, display_text(sjis_text), game_colour(colour));
}

void delete_font(int font) {
    FontHandle* h = handle_at(font);
    if (h != nullptr) close_handle(h);
}

}  // namespace platform

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int create_font(const char* face, int size, int thickness, int /*font_type*/, int /*charset*/, int /*edge_size*/,
                int /*italic*/, int handle) {
    if (size < 1) return platform::NO_HANDLE;
    int slot = handle;
    if (handle == platform::NO_HANDLE) {
        slot = 0;
        while (slot < FONT_HANDLES && handles[slot].used) ++slot;
    }
    if (slot < 0 || slot >= FONT_HANDLES) return platform::NO_HANDLE;
    close_handle(&handles[slot]);  // a handle asked for by number is replaced

    FaceFile file = face_for(display_text(face), thickness);
    const int font = kept_font(file, size);
    if (font < 0) return platform::NO_HANDLE;
    handles[slot] = FontHandle{true, font};
    return slot;
}

}  // namespace device
