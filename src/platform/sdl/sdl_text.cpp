// Text of the SDL backend: the default font, font handles, and the caches
// that keep both cheap.
//
// The default font is a Japanese Gothic face without smoothing; font handles
// are smoothed. Both render their text once, keep its ink as a coverage mask
// and draw the mask in the colour asked for at each draw, because SDL_ttf's own glyph
// cache (256 slots keyed by glyph index) thrashes on Japanese screens. The
// ranking board creates and deletes three fonts in every frame, so opened
// fonts and rendered texts outlive the handles that asked for them.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_diagnostics.h"
#include "platform/sjis.h"

namespace sdl_backend {

namespace {

constexpr int DEFAULT_FONT_SIZE = 16;                 // pixels, until set_font_size()
constexpr int DEFAULT_THICKNESS = 6;                  // what thickness -1 stands for
constexpr int FONT_HANDLES = 64;                      // live font handles at once
constexpr std::size_t TEXT_CACHE_ENTRIES = 512;       // rendered texts kept
constexpr long TEXT_CACHE_PIXELS = 4L * 1024 * 1024;  // their total area (4 MB of masks)
constexpr int FORMAT_BUFFER = 512;                    // bytes; longer results take the heap

// Preferred faces. The default font stands in for "ＭＳ ゴシック"; the heavy
// Mincho for faces such as "HG明朝E" that are not installed here.
const char* const GOTHIC_FAMILY = "IPAGothic";
const char* const MINCHO_FAMILY = "IPAMincho";

enum Smoothing { SOLID, BLENDED };

struct FaceFile {
    std::string path;  // empty: no such face
    int index = 0;     // face within a collection file
    int style = TTF_STYLE_NORMAL;
};

struct OpenFont {
    std::string path;
    int index;
    int size;
    int style;
    TTF_Font* font;
};

struct FontHandle {
    bool used = false;
    int font = -1;  // into TextState::fonts
};

struct CachedText {
    std::string key;
    Mask ink;
};

// Everything the text module keeps, released by shutdown_text().
struct TextState {
    bool ttf_started = false;
    int font_size = DEFAULT_FONT_SIZE;
    bool looked_up = false;
    FaceFile gothic, mincho;
    std::map<std::string, FaceFile> faces;  // requested face and thickness -> file
    std::vector<OpenFont> fonts;            // never closed before shutdown
    FontHandle handles[FONT_HANDLES];
    std::list<CachedText> texts;  // most recently drawn first
    std::unordered_map<std::string, std::list<CachedText>::iterator> text_index;
    long cached_pixels = 0;
} text;

bool start_ttf() {
    if (!text.ttf_started) text.ttf_started = TTF_Init() == 0;
    return text.ttf_started;
}

// ------------------------------------------------------------ face look-up

bool contains_any(const std::string& name, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// The installed outline faces matching `pattern`, best first: those whose
// family names contain one of `preferred` words, then by file name, so the
// choice does not depend on the order fontconfig lists them in.
FaceFile find_face(FcPattern* pattern, std::initializer_list<const char*> preferred) {
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FaceFile best;
    bool best_preferred = false;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        bool preferred_here = false;
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            preferred_here = preferred_here || contains_any(reinterpret_cast<const char*>(family), preferred);
        std::string path = reinterpret_cast<const char*>(file);
        bool better = best.path.empty() || (preferred_here && !best_preferred) ||
                      (preferred_here == best_preferred && path < best.path);
        if (better) {
            best.path = path;
            best.index = index;
            best_preferred = preferred_here;
        }
    }
    if (set != nullptr) FcFontSetDestroy(set);
    return best;
}

FaceFile find_family(const std::string& family) {
    if (family.empty()) return FaceFile();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    return find_face(pattern, {});
}

// A face by family name, else any Japanese face, those named with one of
// `preferred` words first.
FaceFile find_japanese_face(const char* family, std::initializer_list<const char*> preferred) {
    FaceFile face = find_family(family);
    if (!face.path.empty()) return face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    return find_face(pattern, preferred);
}

void look_up_faces() {
    if (text.looked_up) return;
    text.looked_up = true;
    text.gothic = find_japanese_face(GOTHIC_FAMILY, {"Gothic", "ゴシック", "Sans"});
    text.mincho = find_japanese_face(MINCHO_FAMILY, {"Mincho", "明朝", "Serif"});
    if (text.mincho.path.empty()) text.mincho = text.gothic;
}

// Faces such as "HG明朝E" or "HGゴシックB" name their weight with a last
// letter; Bold, Heavy and Black say it in words.
bool names_heavy_weight(const std::string& face) {
    if (!face.empty() && (face.back() == 'E' || face.back() == 'B')) return true;
    return contains_any(face, {"Bold", "Heavy", "Black", "太"});
}

// The file and style that stand for a requested face: the face itself when
// it is installed, else the heavy Mincho for a Mincho face and the Gothic for
// anything else, made bold when the name asks for a heavy weight.
FaceFile resolve_face(const std::string& face, int thickness) {
    look_up_faces();
    bool thick = thickness > DEFAULT_THICKNESS;
    FaceFile file = find_family(face);
    if (file.path.empty()) {
        file = contains_any(face, {"明朝", "Mincho", "mincho", "MINCHO"}) ? text.mincho : text.gothic;
        thick = thick || names_heavy_weight(face);
    }
    file.style = thick ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    return file;
}

FaceFile face_for(const std::string& face, int thickness) {
    std::string key = face + '\n' + std::to_string(thickness);
    auto found = text.faces.find(key);
    if (found == text.faces.end()) found = text.faces.emplace(key, resolve_face(face, thickness)).first;
    return found->second;
}

// ------------------------------------------------------------ opened fonts

TTF_Font* open_font_file(const FaceFile& face, int size) {
    if (face.path.empty() || size < 1 || !start_ttf()) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), size, face.index);
    if (font != nullptr) TTF_SetFontStyle(font, face.style);
    return font;
}

// The kept font for a face at a size: its index in text.fonts, or -1.
int kept_font(const FaceFile& face, int size) {
    for (std::size_t i = 0; i < text.fonts.size(); ++i) {
        const OpenFont& f = text.fonts[i];
        if (f.path == face.path && f.index == face.index && f.size == size && f.style == face.style)
            return static_cast<int>(i);
    }
    TTF_Font* font = open_font_file(face, size);
    if (font == nullptr) return -1;
    text.fonts.push_back({face.path, face.index, size, face.style, font});
    return static_cast<int>(text.fonts.size()) - 1;
}

int default_font() {
    look_up_faces();
    FaceFile face = text.gothic;
    face.style = TTF_STYLE_NORMAL;
    return kept_font(face, text.font_size);
}

// ----------------------------------------------------------- rendered texts

void forget_texts() {
    text.texts.clear();
    text.text_index.clear();
    text.cached_pixels = 0;
}

void close_fonts() {
    for (OpenFont& f : text.fonts) TTF_CloseFont(f.font);
    text.fonts.clear();
}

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
    auto found = text.text_index.find(key);
    if (found != text.text_index.end()) {
        text.texts.splice(text.texts.begin(), text.texts, found->second);
        return &text.texts.front();
    }
    CachedText made{key, Mask{}};
    if (!render(text.fonts[font].font, smoothing, utf8, &made.ink)) return nullptr;
    const long area = static_cast<long>(made.ink.width) * made.ink.height;
    text.texts.push_front(std::move(made));
    text.text_index[key] = text.texts.begin();
    text.cached_pixels += area;
    while (text.texts.size() > 1 &&
           (text.texts.size() > TEXT_CACHE_ENTRIES || text.cached_pixels > TEXT_CACHE_PIXELS)) {
        CachedText& old = text.texts.back();
        text.cached_pixels -= static_cast<long>(old.ink.width) * old.ink.height;
        text.text_index.erase(old.key);
        text.texts.pop_back();
    }
    return &text.texts.front();
}

void draw_ink(const Mask& ink, int x, int y, SDL_Color colour) {
    const std::uint32_t rgb =
        (static_cast<std::uint32_t>(colour.r) << 16) | (static_cast<std::uint32_t>(colour.g) << 8) | colour.b;
    canvas().mask(ink, x, y, rgb, colour.a);
}

// Draws UTF-8 text in a kept font with its top-left corner at (x, y).
void draw_utf8(int x, int y, int font, Smoothing smoothing, const std::string& utf8, SDL_Color colour) {
    if (!window_open() || utf8.empty() || colour.a == 0 || font < 0) return;
    const CachedText* t = cached_text(font, smoothing, utf8);
    if (t != nullptr) draw_ink(t->ink, x, y, colour);
}

// The game's colour with the opacity of the blend mode in force.
SDL_Color game_colour(platform::Colour colour) {
    return {static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
            blending() ? blend_alpha() : Uint8{255}};
}

std::string display_text(const char* sjis) {
    return sjis == nullptr ? std::string() : sjis::to_utf8_for_display(sjis, std::strlen(sjis));
}

FontHandle* handle_at(int font) {
    if (font < 0 || font >= FONT_HANDLES || !text.handles[font].used) return nullptr;
    return &text.handles[font];
}

void close_handle(FontHandle* h) { *h = FontHandle(); }

}  // namespace

// ------------------------------------------------ for the modal text field

int default_font_size() { return text.font_size; }

int default_font_width(const std::string& utf8) {
    int font = default_font();
    if (font < 0 || utf8.empty()) return 0;
    // A text drawn before is as wide as its mask: SDL_ttf sizes a rendered
    // text by the same measure, and measuring again would go through its
    // glyph cache, which Japanese captions thrash.
    auto drawn = text.text_index.find(text_key(font, SOLID, utf8));
    if (drawn != text.text_index.end()) return drawn->second->ink.width;
    int width = 0, height = 0;
    if (TTF_SizeUTF8(text.fonts[font].font, utf8.c_str(), &width, &height) != 0) return 0;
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
    for (FontHandle& h : text.handles) close_handle(&h);
    forget_texts();
    close_fonts();
    text.faces.clear();
}

std::size_t cached_text_count() { return text.texts.size(); }
std::size_t open_font_count() { return text.fonts.size(); }

int live_font_handles() {
    return static_cast<int>(
        std::count_if(std::begin(text.handles), std::end(text.handles), [](const FontHandle& h) { return h.used; }));
}

void shutdown_text() {
    forget_text_caches();
    // Fontconfig keeps its configuration until told to let it go; the faces
    // are looked up again after the next init().
    if (text.looked_up) FcFini();
    text.looked_up = false;
    if (text.ttf_started) TTF_Quit();
    text.ttf_started = false;
    text.font_size = DEFAULT_FONT_SIZE;
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void set_font_size(int pixels) { text.font_size = std::max(1, pixels); }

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

using namespace platform;
using namespace sdl_backend;

int text_width(const char* sjis_text, int bytes, int /*vertical*/) {
    if (sjis_text == nullptr || bytes <= 0) return 0;
    std::size_t length = strnlen(sjis_text, static_cast<std::size_t>(bytes));
    length = sjis::whole_characters(sjis_text, length);
    return default_font_width(sjis::to_utf8_for_display(sjis_text, length));
}

int create_font(const char* face, int size, int thickness, int /*font_type*/, int /*charset*/, int /*edge_size*/,
                int /*italic*/, int handle) {
    if (size < 1) return NO_HANDLE;
    int slot = handle;
    if (handle == NO_HANDLE) {
        slot = 0;
        while (slot < FONT_HANDLES && text.handles[slot].used) ++slot;
    }
    if (slot < 0 || slot >= FONT_HANDLES) return NO_HANDLE;
    close_handle(&text.handles[slot]);  // a handle asked for by number is replaced

    FaceFile file = face_for(display_text(face), thickness);
    const int font = kept_font(file, size);
    if (font < 0) return NO_HANDLE;
    text.handles[slot] = FontHandle{true, font};
    return slot;
}

}  // namespace device
