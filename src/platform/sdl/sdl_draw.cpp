// Pictures and shapes drawn into the game's picture (the back buffer).
//
// One global blend setting applies to every draw: rectangles and discs take
// the opacity as their alpha, pictures as an alpha modulation. Discs are
// drawn from pre-rendered white disc textures, one per radius, tinted with
// the colour: a pixel is inside when its centre lies within the radius, the
// same coverage at every size and place.
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

namespace {

constexpr int MAX_DISC_TEXTURE_RADIUS = 256;  // pixels; larger discs are drawn row by row
constexpr std::size_t MAX_CACHED_FILES = 32;  // pictures kept by draw_image_file

struct Blend {
    bool on = false;   // mode 1: alpha blending
    Uint8 alpha = 255; // opacity, clamped
};

struct Picture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // no alpha and no transparent colour: drawn as a plain copy
};

// A picture file drawn straight from disk, kept while the file is unchanged.
struct CachedFile {
    Picture picture;
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
};

Blend blend;
std::vector<Picture> pictures;                 // indexed by handle
std::map<std::string, CachedFile> file_cache;  // keyed by path
std::vector<SDL_Texture*> disc_textures[2];    // [outline][radius]

Uint8 red_of(platform::Colour colour) { return static_cast<Uint8>(colour >> 16); }
Uint8 green_of(platform::Colour colour) { return static_cast<Uint8>(colour >> 8); }
Uint8 blue_of(platform::Colour colour) { return static_cast<Uint8>(colour); }

bool ready() { return renderer() != nullptr && picture() != nullptr; }

// Fills the picture pixels x0..x1-1, y0..y1-1, cut to the picture; 64-bit so
// that far-off coordinates cannot overflow.
void fill_clipped(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, PICTURE_WIDTH);
    y1 = std::min<std::int64_t>(y1, PICTURE_HEIGHT);
    if (x0 >= x1 || y0 >= y1) return;
    const SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    SDL_RenderFillRect(renderer(), &rect);
}

void use_shape_colour(platform::Colour colour) {
    SDL_SetRenderDrawBlendMode(renderer(), blend.on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer(), red_of(colour), green_of(colour), blue_of(colour), blend.alpha);
}

// ------------------------------------------------------------------ discs

// The largest dx with dx² + dy² <= r², or -1 when row dy lies outside.
int disc_half_width(int radius, int dy) {
    const std::int64_t left = static_cast<std::int64_t>(radius) * radius - static_cast<std::int64_t>(dy) * dy;
    if (left < 0) return -1;
    std::int64_t half = static_cast<std::int64_t>(SDL_sqrt(static_cast<double>(left)));
    while (half * half > left) --half;
    while ((half + 1) * (half + 1) <= left) ++half;
    return static_cast<int>(half);
}

// Row dy of a disc covers |dx| <= half. In the outline only the pixels with
// a 4-neighbour outside the disc remain: |dx| > inner.
void disc_row(int radius, int dy, bool outline, int* inner, int* half) {
    *half = disc_half_width(radius, dy);
    *inner = -1;
    if (outline && *half >= 0) {
        *inner = std::min({disc_half_width(radius, dy - 1), disc_half_width(radius, dy + 1), *half - 1});
    }
}

SDL_Texture* make_disc_texture(int radius, bool outline) {
    const int side = 2 * radius + 1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return nullptr;
    SDL_FillRect(surface, nullptr, 0x00FFFFFFu);
    for (int dy = -radius; dy <= radius; ++dy) {
        int inner = 0;
        int half = 0;
        disc_row(radius, dy, outline, &inner, &half);
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + (dy + radius) * surface->pitch);
        for (int dx = -half; dx <= half; ++dx) {
            if (dx > inner || dx < -inner) row[dx + radius] = 0xFFFFFFFFu;
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer(), surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

SDL_Texture* disc_texture(int radius, bool outline) {
    std::vector<SDL_Texture*>& discs = disc_textures[outline ? 1 : 0];
    if (discs.size() <= static_cast<std::size_t>(radius)) discs.resize(radius + 1, nullptr);
    if (discs[radius] == nullptr) discs[radius] = make_disc_texture(radius, outline);
    return discs[radius];
}

// Beyond the cached sizes: the same rows, as rectangles.
void draw_disc_rows(int cx, int cy, int radius, bool outline) {
    for (int dy = -radius; dy <= radius; ++dy) {
        int inner = 0;
        int half = 0;
        disc_row(radius, dy, outline, &inner, &half);
        const std::int64_t y = static_cast<std::int64_t>(cy) + dy;
        if (inner < 0) {
            fill_clipped(static_cast<std::int64_t>(cx) - half, y, static_cast<std::int64_t>(cx) + half + 1, y + 1);
        } else {
            fill_clipped(static_cast<std::int64_t>(cx) - half, y, static_cast<std::int64_t>(cx) - inner, y + 1);
            fill_clipped(static_cast<std::int64_t>(cx) + inner + 1, y, static_cast<std::int64_t>(cx) + half + 1, y + 1);
        }
    }
}

// --------------------------------------------------------------- pictures

// Every picture becomes 32-bit ARGB, whatever the PNG held (palette, grey,
// RGB without alpha): the software renderer blends that format with its fast
// blitter (15 ms against 0.4 ms for a full-screen RGB picture measured).
Picture load_picture(const char* path) {
    Picture loaded;
    if (!ready() || path == nullptr) return loaded;
    SDL_Surface* decoded = IMG_Load(path);
    if (decoded == nullptr) return loaded;
    loaded.opaque = !SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) && !SDL_HasColorKey(decoded);
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (surface == nullptr) return loaded;
    loaded.texture = SDL_CreateTextureFromSurface(renderer(), surface);
    if (loaded.texture != nullptr) {
        loaded.width = surface->w;
        loaded.height = surface->h;
    }
    SDL_FreeSurface(surface);
    return loaded;
}

const Picture* picture_of(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= pictures.size()) return nullptr;
    return pictures[handle].texture != nullptr ? &pictures[handle] : nullptr;
}

// Draws over x1,y1..x2,y2 (exclusive); reversed corners mirror the picture.
void draw_picture(const Picture& shown, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                  int transparent) {
    if (!ready() || x1 == x2 || y1 == y2) return;
    int flip = SDL_FLIP_NONE;
    if (x2 < x1) {
        std::swap(x1, x2);
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (y2 < y1) {
        std::swap(y1, y2);
        flip |= SDL_FLIP_VERTICAL;
    }
    // Entirely off the picture (also keeps the rectangle within int).
    if (x2 <= 0 || y2 <= 0 || x1 >= PICTURE_WIDTH || y1 >= PICTURE_HEIGHT) return;
    if (x2 - x1 > INT32_MAX / 2 || y2 - y1 > INT32_MAX / 2 || x1 < INT32_MIN / 2 || y1 < INT32_MIN / 2) return;
    const SDL_Rect area{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1), static_cast<int>(y2 - y1)};
    // The picture's own alpha applies when it is drawn transparent or blended.
    const bool blended = blend.on || (transparent != 0 && !shown.opaque);
    SDL_SetTextureBlendMode(shown.texture, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(shown.texture, blend.alpha);
    SDL_SetTextureColorMod(shown.texture, 255, 255, 255);
    SDL_RenderCopyEx(renderer(), shown.texture, nullptr, &area, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

bool file_stamp(const char* path, std::int64_t* modified_ns, std::int64_t* size) {
    struct stat info {};
    if (::stat(path, &info) != 0) return false;
    *modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    *size = static_cast<std::int64_t>(info.st_size);
    return true;
}

void forget_file(std::map<std::string, CachedFile>::iterator entry) {
    SDL_DestroyTexture(entry->second.picture.texture);
    file_cache.erase(entry);
}

// The decoded picture of a file, decoded again only when the file changed.
const Picture* cached_file(const char* path) {
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    const bool exists = file_stamp(path, &modified_ns, &size);
    auto entry = file_cache.find(path);
    if (entry != file_cache.end()) {
        if (exists && entry->second.modified_ns == modified_ns && entry->second.size == size) {
            return &entry->second.picture;
        }
        forget_file(entry);
    }
    if (!exists) return nullptr;
    Picture loaded = load_picture(path);
    if (loaded.texture == nullptr) return nullptr;
    if (file_cache.size() >= MAX_CACHED_FILES) forget_file(file_cache.begin());
    CachedFile& kept = file_cache[path];
    kept = CachedFile{loaded, modified_ns, size};
    return &kept.picture;
}

}  // namespace

bool blending() { return blend.on; }
Uint8 blend_alpha() { return blend.alpha; }

void release_pictures() {
    for (Picture& kept : pictures) {
        if (kept.texture != nullptr) SDL_DestroyTexture(kept.texture);
    }
    pictures.clear();
    while (!file_cache.empty()) forget_file(file_cache.begin());
    for (std::vector<SDL_Texture*>& discs : disc_textures) {
        for (SDL_Texture* disc : discs) {
            if (disc != nullptr) SDL_DestroyTexture(disc);
        }
        discs.clear();
    }
    blend = Blend{};
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

Colour colour(int red, int green, int blue) {
    return (static_cast<Colour>(SDL_clamp(red, 0, 255)) << 16) | (static_cast<Colour>(SDL_clamp(green, 0, 255)) << 8) |
           static_cast<Colour>(SDL_clamp(blue, 0, 255));
}

void set_blend_mode(int mode, int param) {
    blend.on = mode == BLEND_ALPHA;
    blend.alpha = blend.on ? static_cast<Uint8>(SDL_clamp(param, 0, 255)) : 255;
}

void draw_rect(int x1, int y1, int x2, int y2, Colour colour, int fill) {
    if (!ready()) return;
    const std::int64_t left = std::min(x1, x2);
    const std::int64_t right = std::max(x1, x2);  // exclusive
    const std::int64_t top = std::min(y1, y2);
    const std::int64_t bottom = std::max(y1, y2);  // exclusive
    if (left == right || top == bottom) return;
    use_shape_colour(colour);
    if (fill != 0) {
        fill_clipped(left, top, right, bottom);
        return;
    }
    // The border pixels of the same area, each drawn once (a blended outline
    // must not be darker at its corners).
    fill_clipped(left, top, right, top + 1);
    if (bottom - top > 1) fill_clipped(left, bottom - 1, right, bottom);
    if (bottom - top > 2) {
        fill_clipped(left, top + 1, left + 1, bottom - 1);
        if (right - left > 1) fill_clipped(right - 1, top + 1, right, bottom - 1);
    }
}

void draw_circle(int cx, int cy, int radius, Colour colour, int fill) {
    if (!ready() || radius < 0) return;
    const bool outline = fill == 0;
    const std::int64_t left = static_cast<std::int64_t>(cx) - radius;
    const std::int64_t top = static_cast<std::int64_t>(cy) - radius;
    if (left >= PICTURE_WIDTH || top >= PICTURE_HEIGHT || left + 2 * radius + 1 <= 0 || top + 2 * radius + 1 <= 0) return;
    if (radius > MAX_DISC_TEXTURE_RADIUS) {
        use_shape_colour(colour);
        draw_disc_rows(cx, cy, radius, outline);
        return;
    }
    SDL_Texture* disc = disc_texture(radius, outline);
    if (disc == nullptr) return;
    // White inside, clear outside: tinted, it blends as a rectangle would,
    // and without blending the inside is simply opaque.
    SDL_SetTextureColorMod(disc, red_of(colour), green_of(colour), blue_of(colour));
    SDL_SetTextureAlphaMod(disc, blend.alpha);
    const SDL_Rect area{static_cast<int>(left), static_cast<int>(top), 2 * radius + 1, 2 * radius + 1};
    SDL_RenderCopy(renderer(), disc, nullptr, &area);
}

int load_image(const char* path) {
    Picture loaded = load_picture(path);
    if (loaded.texture == nullptr) return NO_HANDLE;
    pictures.push_back(loaded);
    return static_cast<int>(pictures.size()) - 1;
}

void draw_image(int x, int y, int handle, int transparent) {
    const Picture* shown = picture_of(handle);
    if (shown == nullptr) return;
    draw_picture(*shown, x, y, static_cast<std::int64_t>(x) + shown->width, static_cast<std::int64_t>(y) + shown->height,
                 transparent);
}

void draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
    const Picture* shown = picture_of(handle);
    if (shown == nullptr) return;
    draw_picture(*shown, x1, y1, x2, y2, transparent);
}

// The tutorial draws its pictures from their files in every frame: the
// decoded picture is kept per path and file stamp, so a frame costs a stat().
void draw_image_file(int x, int y, const char* path, int transparent) {
    if (!ready() || path == nullptr) return;
    const Picture* shown = cached_file(path);
    if (shown == nullptr) return;
    draw_picture(*shown, x, y, static_cast<std::int64_t>(x) + shown->width, static_cast<std::int64_t>(y) + shown->height,
                 transparent);
}

}  // namespace platform
