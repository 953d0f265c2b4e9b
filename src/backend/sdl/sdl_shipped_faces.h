// The faces that ship with the game where no system font list is asked
// (sdl_font_lookup_windows.cpp, sdl_font_lookup_web.cpp): the IPA Gothic
// and Mincho faces in the game's fonts/ folder (Debian's fonts-ipafont
// packages), so that every player sees the faces of the Linux build. Each
// OS's file says how it tells that a file is there.
#pragma once

#include <initializer_list>
#include <string>

#include "backend/sdl/sdl_fonts.h"
#include "os/places.h"

namespace sdl_backend {

struct ShippedFace {
    const char* family;
    const char* file;  // in the game's folder
};

// The two faces the game names; every other name stands in for one of them
// (sdl_fonts.cpp). The Gothic comes first: it has every Japanese character
// the game shows.
constexpr ShippedFace SHIPPED_FACES[] = {
    {"IPAGothic", "fonts/ipag.ttf"},
    {"IPAMincho", "fonts/ipam.ttf"},
};

// The shipped face of `family`, when its file is there (`present(path)`).
template <typename Present>
FaceFile find_shipped_family(const std::string& family, Present present) {
    FaceFile face;
    for (const ShippedFace& shipped : SHIPPED_FACES) {
        if (family != shipped.family) continue;
        const std::string path = places::game_file(shipped.file);
        if (present(path)) face.path = path;
    }
    return face;
}

// The family itself, or else the shipped Gothic.
template <typename Present>
FaceFile find_shipped_japanese_face(const char* family, Present present) {
    FaceFile face = find_shipped_family(family, present);
    return face.path.empty() ? find_shipped_family(SHIPPED_FACES[0].family, present) : face;
}

}  // namespace sdl_backend
