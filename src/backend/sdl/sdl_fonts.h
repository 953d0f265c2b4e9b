// What the text files of the SDL backend share: the faces that stand for the
// game's fonts, the fonts kept open, and the rendered texts kept for drawing.
//
// sdl_font_lookup_<os>.cpp finds installed faces (through the system's font
// list); sdl_fonts.cpp chooses the face for a requested name and keeps the
// opened fonts; sdl_text_cache.cpp renders texts once and keeps their ink;
// sdl_font_handles.cpp holds the game's font handles; sdl_text.cpp draws
// in the default font. Game code never sees this header.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <initializer_list>
#include <string>

#include "platform/platform.h"

namespace sdl_backend {

// Default font thickness; what thickness -1 stands for.
constexpr int DEFAULT_THICKNESS = 6;

// The default font is drawn solid (no smoothing), font handles blended.
enum Smoothing { SOLID, BLENDED };

// An installed face: a file and a face within it, and the style to open it in.
struct FaceFile {
    std::string path;  // empty: no such face
    int index = 0;     // face within a collection file
    int style = TTF_STYLE_NORMAL;
};

// True when `name` contains one of `words`.
bool contains_any(const std::string& name, std::initializer_list<const char*> words);

// --------------------------- finding installed faces (sdl_font_lookup_<os>.cpp)
// The installed outline face of a family; an empty path when none is.
FaceFile find_family(const std::string& family);
// A face by family name, else any Japanese face, those whose family names
// contain one of `preferred` words first (then by file name, so the choice
// does not depend on the order the system lists them in).
FaceFile find_japanese_face(const char* family, std::initializer_list<const char*> preferred);
// Lets go of what the look-up keeps; the next look-up starts it again.
void end_font_lookup();

// ------------------------------------- faces and open fonts (sdl_fonts.cpp)
// The face and style that stand for a requested face (UTF-8) and thickness.
FaceFile face_for(const std::string& face, int thickness);
// The face of the default font.
FaceFile default_face();
// The kept open font for a face at a size (pixels): an index for
// kept_font_at(), or -1 when it cannot be opened. Fonts stay open until
// close_fonts().
int kept_font(const FaceFile& face, int size);
TTF_Font* kept_font_at(int font);
// Closes every kept font and forgets the faces chosen for requested names.
void close_fonts();
// Closes the font library and lets go of the look-up: at end().
void end_fonts();

// --------------------------------------- rendered texts (sdl_text_cache.cpp)
// Draws UTF-8 text in a kept font with its top-left corner at (x, y), from
// the ink rendered the first time it was drawn.
void draw_utf8(int x, int y, int font, Smoothing smoothing, const std::string& utf8, SDL_Color colour);
// The width of a text drawn before, from its kept ink; -1 when none is kept.
int cached_text_width(int font, Smoothing smoothing, const std::string& utf8);
void forget_texts();

// -------------------------------------------- font handles (sdl_font_handles.cpp)
// Ends every live font handle.
void close_font_handles();

// --------------------------------------------- the default font (sdl_text.cpp)
// The game's colour with the opacity of the blend mode in force.
SDL_Color game_colour(platform::Colour colour);
// Shift-JIS text as UTF-8 for drawing; "" for nullptr.
std::string display_text(const char* sjis);

}  // namespace sdl_backend
