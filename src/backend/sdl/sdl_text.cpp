// Text in the default font, and the end of the text module.
//
// The default font is a Japanese Gothic face drawn without smoothing, at the
// one size the game sets for every draw that names no font handle. Its faces,
// kept fonts and rendered texts live in the files that sdl_fonts.h lists.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "backend/sdl/sdl_fonts.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "text/sjis.h"

namespace sdl_backend {

namespace {

constexpr int DEFAULT_FONT_SIZE = 16;  // pixels, until set_font_size()
constexpr int FORMAT_BUFFER = 512;     // bytes; longer results take the heap

int font_size = DEFAULT_FONT_SIZE;

int default_font() { return kept_font(default_face(), font_size); }

}  // namespace

SDL_Color game_colour(platform::Colour colour) {
    return {static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
            blending() ? blend_alpha() : Uint8{255}};
}

std::string display_text(const char* sjis) {
    return sjis == nullptr ? std::string() : sjis::to_utf8_for_display(sjis, std::strlen(sjis));
}

// ------------------------------------------------ for the modal text field

int default_font_size() { return font_size; }

int default_font_width(const std::string& utf8) {
    int font = default_font();
    if (font < 0 || utf8.empty()) return 0;
    // A text drawn before is as wide as its mask: SDL_ttf sizes a rendered
    // text by the same measure, and measuring again would go through its
    // glyph cache, which Japanese captions thrash.
    const int drawn = cached_text_width(font, SOLID, utf8);
    if (drawn >= 0) return drawn;
    int width = 0, height = 0;
    if (TTF_SizeUTF8(kept_font_at(font), utf8.c_str(), &width, &height) != 0) return 0;
    return width;
}

// Nothing is drawn, and no font opened, without the window (a replay being
// verified draws every text of the run).
void draw_default_font(int x, int y, const std::string& utf8, SDL_Color colour) {
    if (!window_open()) return;
    draw_utf8(x, y, default_font(), SOLID, utf8, colour);
}

// ------------------------------------------------- for tests and benchmarks

void forget_text_caches() {
    close_font_handles();
    forget_texts();
    close_fonts();
}

void shutdown_text() {
    forget_text_caches();
    end_fonts();
    font_size = DEFAULT_FONT_SIZE;
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void set_font_size(int pixels) { sdl_backend::font_size = std::max(1, pixels); }

void draw_text(int x, int y, const char* sjis_text, Colour colour, Colour /*edge*/) {
    draw_default_font(x, y, display_text(sjis_text), game_colour(colour));
}

void draw_format_text(int x, int y, Colour colour, const char* format, ...) {
    char small[FORMAT_BUFFER];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length >= 0 && length < FORMAT_BUFFER) {
        draw_text(x, y, small, colour, 0);
    } else if (length >= 0) {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        draw_text(x, y, large.data(), colour, 0);
    }
    va_end(again);
}

}  // namespace platform

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int text_width(const char* sjis_text, int bytes, int /*vertical*/) {
    if (sjis_text == nullptr || bytes <= 0) return 0;
    std::size_t length = strnlen(sjis_text, static_cast<std::size_t>(bytes));
    length = sjis::whole_characters(sjis_text, length);
    return default_font_width(sjis::to_utf8_for_display(sjis_text, length));
}

}  // namespace device
