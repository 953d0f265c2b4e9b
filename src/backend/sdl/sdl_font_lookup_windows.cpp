// Finding faces on Windows: the IPA Gothic and Mincho faces ship with the
// game in its fonts/ folder (Debian's fonts-ipafont packages, their licence
// beside them), so no system font list is asked and every player sees the
// same faces as on Linux (sdl_shipped_faces.h).
#include <windows.h>

#include <string>

#include "backend/sdl/sdl_fonts.h"
#include "backend/sdl/sdl_shipped_faces.h"
#include "os/places.h"
#include "os/wide_path.h"

namespace sdl_backend {

namespace {

bool present(const std::string& path) {
    return GetFileAttributesW(wide_path::path_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

FaceFile find_family(const std::string& family) { return find_shipped_family(family, present); }

// The family itself, or else the shipped Gothic, which has every Japanese
// character the game shows.
FaceFile find_japanese_face(const char* family, std::initializer_list<const char*>) {
    return find_shipped_japanese_face(family, present);
}

void end_font_lookup() {}

}  // namespace sdl_backend
