// Rendered texts, kept for drawing. Every text is rendered once in white,
// its ink kept as a coverage mask and drawn in the colour asked for at each
// draw, because SDL_ttf's own glyph cache (256 slots keyed by glyph index)
// thrashes on Japanese screens. The least recently drawn texts go first
// when the cache is full.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "backend/sdl/sdl_fonts.h"
#include "picture/canvas.h"

namespace sdl_backend {

namespace {

constexpr std::size_t TEXT_CACHE_ENTRIES = 512;       // rendered texts kept
constexpr long TEXT_CACHE_PIXELS = 4L * 1024 * 1024;  // their total area (4 MB of masks)

struct CachedText {
    std::string key;
    Mask ink;
};

struct TextCache {
    std::list<CachedText> texts;  // most recently drawn first
    std::unordered_map<std::string, std::list<CachedText>::iterator> index;
    long pixels = 0;
} cache;

// The ink of `utf8`: the solid renderer's foreground pixels are full
// coverage, the smoothing renderer's alpha is the coverage.
bool render(TTF_Font* font, Smoothing smoothing, const std::string& utf8, Mask* ink) {
    const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* rendered = smoothing == SOLID ? TTF_RenderUTF8_Solid(font, utf8.c_str(), white)
                                               : TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    if (rendered == nullptr) return false;
    const bool indexed = rendered->format->BytesPerPixel == 1;
    SDL_Surface* surface = rendered;
    if (!indexed && rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (surface == nullptr) return false;
    }
    ink->width = surface->w;
    ink->height = surface->h;
    ink->coverage.assign(static_cast<std::size_t>(surface->w) * surface->h, 0);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        std::uint8_t* to = ink->coverage.data() + static_cast<std::size_t>(y) * surface->w;
        for (int x = 0; x < surface->w; ++x) {
            if (indexed) {
                to[x] = row[x] != 0 ? 255 : 0;  // index 0 is the background
            } else {
                Uint32 pixel = 0;
                std::memcpy(&pixel, row + 4 * static_cast<std::ptrdiff_t>(x), 4);
                to[x] = static_cast<std::uint8_t>(pixel >> 24);
            }
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

std::string text_key(int font, Smoothing smoothing, const std::string& utf8) {
    return std::to_string(font) + (smoothing == SOLID ? "S" : "B") + utf8;
}

// The ink of `utf8` in a kept font, rendered now or found among the kept
// ones; the least recently drawn go when the cache is full.
const CachedText* cached_text(int font, Smoothing smoothing, const std::string& utf8) {
    std::string key = text_key(font, smoothing, utf8);
    auto found = cache.index.find(key);
    if (found != cache.index.end()) {
        cache.texts.splice(cache.texts.begin(), cache.texts, found->second);
        return &cache.texts.front();
    }
    CachedText made{key, Mask{}};
    if (!render(kept_font_at(font), smoothing, utf8, &made.ink)) return nullptr;
    const long area = static_cast<long>(made.ink.width) * made.ink.height;
    cache.texts.push_front(std::move(made));
    cache.index[key] = cache.texts.begin();
    cache.pixels += area;
    while (cache.texts.size() > 1 && (cache.texts.size() > TEXT_CACHE_ENTRIES || cache.pixels > TEXT_CACHE_PIXELS)) {
        CachedText& old = cache.texts.back();
        cache.pixels -= static_cast<long>(old.ink.width) * old.ink.height;
        cache.index.erase(old.key);
        cache.texts.pop_back();
    }
    return &cache.texts.front();
}

void draw_ink(const Mask& ink, int x, int y, SDL_Color colour) {
    const std::uint32_t rgb =
        (static_cast<std::uint32_t>(colour.r) << 16) | (static_cast<std::uint32_t>(colour.g) << 8) | colour.b;
    canvas().mask(ink, x, y, rgb, colour.a);
}

}  // namespace

void draw_utf8(int x, int y, int font, Smoothing smoothing, const std::string& utf8, SDL_Color colour) {
    if (!window_open() || utf8.empty() || colour.a == 0 || font < 0) return;
    const CachedText* t = cached_text(font, smoothing, utf8);
    if (t != nullptr) draw_ink(t->ink, x, y, colour);
}

int cached_text_width(int font, Smoothing smoothing, const std::string& utf8) {
    auto drawn = cache.index.find(text_key(font, smoothing, utf8));
    return drawn != cache.index.end() ? drawn->second->ink.width : -1;
}

void forget_texts() {
    cache.texts.clear();
    cache.index.clear();
    cache.pixels = 0;
}

std::size_t cached_text_count() { return cache.texts.size(); }

}  // namespace sdl_backend
