// Pictures and shapes drawn into the game's picture (the back buffer).
//
// One global blend setting applies to every draw: rectangles, discs and
// pictures take the opacity as their alpha. The drawing itself is the
// canvas's (canvas.h); this module keeps the pictures and the blend state.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "os/places.h"
#include "picture/canvas.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr std::size_t MAX_CACHED_FILES = 32;  // pictures kept by draw_image_file

struct Blend {
    bool on = false;    // mode 1: alpha blending
    Uint8 alpha = 255;  // opacity, clamped
};

// A picture file drawn straight from disk, kept while the file is unchanged.
struct CachedFile {
    Image picture;
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
};

Blend blend;
std::vector<Image> pictures;                   // indexed by handle
std::map<std::string, CachedFile> file_cache;  // keyed by path

// Every picture becomes 32-bit ARGB in our memory, whatever the PNG held
// (palette, grey, RGB without alpha, a transparent colour). A picture whose
// every pixel is opaque is drawn as a plain copy.
bool load_picture(const char* path, Image* loaded) {
    if (!window_open() || path == nullptr) return false;
    SDL_Surface* decoded = IMG_Load(places::game_file(path).c_str());
    if (decoded == nullptr) return false;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (surface == nullptr) return false;
    Image made;
    made.width = surface->w;
    made.height = surface->h;
    made.pixels.resize(static_cast<std::size_t>(made.width) * made.height);
    SDL_LockSurface(surface);
    for (int y = 0; y < made.height; ++y) {
        std::memcpy(made.pixels.data() + static_cast<std::size_t>(y) * made.width,
                    static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(made.width) * 4);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    made.opaque =
        std::all_of(made.pixels.begin(), made.pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; });
    if (made.width <= 0 || made.height <= 0) return false;
    *loaded = std::move(made);
    return true;
}

const Image* picture_of(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= pictures.size()) return nullptr;
    return pictures[handle].width > 0 ? &pictures[handle] : nullptr;
}

// Draws over x1,y1..x2,y2 (exclusive); reversed corners mirror the picture.
// The picture's own alpha counts when it is drawn transparent.
void draw_picture(const Image& shown, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                  int transparent) {
    if (!window_open()) return;
    canvas().image(shown, x1, y1, x2, y2, transparent != 0, blend.alpha);
}

bool file_stamp(const char* path, std::int64_t* modified_ns, std::int64_t* size) {
    // The C++ library's file calls take the UTF-8 path to the OS's own
    // (wide-character on Windows).
    const std::filesystem::path file = std::filesystem::u8path(places::game_file(path));
    std::error_code failed;
    const auto modified = std::filesystem::last_write_time(file, failed);
    if (failed) return false;
    const auto bytes = std::filesystem::file_size(file, failed);
    if (failed) return false;
    *modified_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    *size = static_cast<std::int64_t>(bytes);
    return true;
}

// The decoded picture of a file, decoded again only when the file changed.
const Image* cached_file(const char* path) {
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    const bool exists = file_stamp(path, &modified_ns, &size);
    auto entry = file_cache.find(path);
    if (entry != file_cache.end()) {
        if (exists && entry->second.modified_ns == modified_ns && entry->second.size == size) {
            return &entry->second.picture;
        }
        file_cache.erase(entry);
    }
    if (!exists) return nullptr;
    Image loaded;
    if (!load_picture(path, &loaded)) return nullptr;
    if (file_cache.size() >= MAX_CACHED_FILES) file_cache.erase(file_cache.begin());
    CachedFile& kept = file_cache[path];
    kept = CachedFile{std::move(loaded), modified_ns, size};
    return &kept.picture;
}

}  // namespace

bool blending() { return blend.on; }
Uint8 blend_alpha() { return blend.alpha; }

void release_pictures() {
    pictures.clear();
    file_cache.clear();
    blend = Blend{};
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void set_blend_mode(int mode, int param) {
    blend.on = mode == BLEND_ALPHA;
    blend.alpha = blend.on ? static_cast<Uint8>(SDL_clamp(param, 0, 255)) : 255;
}

void draw_rect(int x1, int y1, int x2, int y2, Colour colour, int fill) {
    if (!window_open()) return;
    const std::int64_t left = std::min(x1, x2);
    const std::int64_t right = std::max(x1, x2);  // exclusive
    const std::int64_t top = std::min(y1, y2);
    const std::int64_t bottom = std::max(y1, y2);  // exclusive
    if (left == right || top == bottom) return;
    Canvas& picture = canvas();
    if (fill != 0) {
        picture.fill(left, top, right, bottom, colour, blend.alpha);
        return;
    }
    // The border pixels of the same area, each drawn once (a blended outline
    // must not be darker at its corners).
    picture.fill(left, top, right, top + 1, colour, blend.alpha);
    if (bottom - top > 1) picture.fill(left, bottom - 1, right, bottom, colour, blend.alpha);
    if (bottom - top > 2) {
        picture.fill(left, top + 1, left + 1, bottom - 1, colour, blend.alpha);
        if (right - left > 1) picture.fill(right - 1, top + 1, right, bottom - 1, colour, blend.alpha);
    }
}

void draw_circle(int cx, int cy, int radius, Colour colour, int fill) {
    if (!window_open()) return;
    canvas().disc(cx, cy, radius, fill == 0, colour, blend.alpha);
}

int load_image(const char* path) {
    Image loaded;
    if (!load_picture(path, &loaded)) return NO_HANDLE;
    pictures.push_back(std::move(loaded));
    return static_cast<int>(pictures.size()) - 1;
}

void draw_image(int x, int y, int handle, int transparent) {
    const Image* shown = picture_of(handle);
    if (shown == nullptr) return;
    draw_picture(*shown, x, y, static_cast<std::int64_t>(x) + shown->width,
                 static_cast<std::int64_t>(y) + shown->height, transparent);
}

void draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
    const Image* shown = picture_of(handle);
    if (shown == nullptr) return;
    draw_picture(*shown, x1, y1, x2, y2, transparent);
}

// The tutorial draws its pictures from their files in every frame: the
// decoded picture is kept per path and file stamp, so a frame costs a stat().
void draw_image_file(int x, int y, const char* path, int transparent) {
    if (!window_open() || path == nullptr) return;
    const Image* shown = cached_file(path);
    if (shown == nullptr) return;
    draw_picture(*shown, x, y, static_cast<std::int64_t>(x) + shown->width,
                 static_cast<std::int64_t>(y) + shown->height, transparent);
}

}  // namespace platform
