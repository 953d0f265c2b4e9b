// Finding faces in the browser: the IPA Gothic and Mincho faces come with
// the page's data in fonts/, cut to the characters CP932 holds (web.cmake),
// so no system font list is asked and every player sees the faces of the
// Linux build.
#include <unistd.h>

#include <string>

#include "platform/places.h"
#include "platform/sdl/sdl_fonts.h"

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

}  // namespace

FaceFile find_family(const std::string& family) {
    FaceFile face;
    for (const ShippedFace& shipped : SHIPPED_FACES) {
        const std::string path = places::game_file(shipped.file);
        if (family == shipped.family && ::access(path.c_str(), R_OK) == 0) face.path = path;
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
