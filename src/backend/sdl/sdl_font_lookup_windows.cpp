// Finding faces on Windows: the IPA Gothic and Mincho faces ship with the
// game in its fonts/ folder (Debian's fonts-ipafont packages, their licence
// beside them), so no system font list is asked and every player sees the
// same faces as on Linux.
#include <windows.h>

#include <string>

#include "backend/sdl/sdl_fonts.h"
#include "os/places.h"
#include "os/wide_path.h"

namespace sdl_backend {

namespace {

struct ShippedFace {
    const char* family;
    const char* file;  // in the game's folder
};

// The two faces the game names; every other name stands in for one of them
// (sdl_fonts.cpp).
constexpr ShippedFace SHIPPED_FACES[] = {
    {"IPAGothic", "fonts/ipag.ttf"},
    {"IPAMincho", "fonts/ipam.ttf"},
};

bool present(const std::string& path) {
    return GetFileAttributesW(wide_path::path_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

FaceFile find_family(const std::string& family) {
    FaceFile face;
    for (const ShippedFace& shipped : SHIPPED_FACES) {
        if (family != shipped.family) continue;
        const std::string path = places::game_file(shipped.file);
        if (present(path)) face.path = path;
    }
    return face;
}

// The family itself, or else the shipped Gothic, which has every Japanese
// character the game shows.
FaceFile find_japanese_face(const char* family, std::initializer_list<const char*>) {
    FaceFile face = find_family(family);
    return face.path.empty() ? find_family(SHIPPED_FACES[0].family) : face;
}

void end_font_lookup() {}

}  // namespace sdl_backend
