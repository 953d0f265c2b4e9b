// Finding faces in the browser: the shipped IPA faces come with the page's
// data in fonts/, cut to the characters CP932 holds (web.cmake), and no
// system font list is asked (sdl_shipped_faces.h).
#include <unistd.h>

#include <string>

#include "backend/sdl/sdl_fonts.h"
#include "backend/sdl/sdl_shipped_faces.h"

namespace sdl_backend {

namespace {

bool present(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

FaceFile find_family(const std::string& family) { return find_shipped_family(family, present); }

FaceFile find_japanese_face(const char* family, std::initializer_list<const char*>) {
    return find_shipped_japanese_face(family, present);
}

void end_font_lookup() {}

}  // namespace sdl_backend
