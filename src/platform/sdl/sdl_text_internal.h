// What the modal text field (sdl_text_input.cpp) takes from the text module
// (sdl_text.cpp): the default font at the size in force, in UTF-8, since the
// field also shows the input method's composition, which Shift-JIS may not
// be able to hold.
#pragma once

#include <SDL.h>

#include <string>

namespace sdl_backend {

// The default font size in force, in pixels.
int default_font_size();

// Width in pixels of UTF-8 text in the default font; 0 for "".
int default_font_width(const std::string& utf8);

// Draws UTF-8 text in the default font with its top-left corner at (x, y),
// in `colour` with `alpha` opacity, whatever blend mode the game has set.
void draw_default_font(int x, int y, const std::string& utf8, SDL_Color colour);

}  // namespace sdl_backend
