// What the files of the SDL backend share with each other. Game code never
// sees this header.
//
// The window module (window, frame, pacing, input, pictures, shapes, sound)
// owns the window, the renderer and the 950 by 600 picture in our own memory
// that every draw goes to (canvas.h); the text module (default font, font
// handles, the modal text field) draws into the same picture.
#pragma once

#include <SDL.h>

#include "platform/sdl/canvas.h"

namespace sdl_backend {

constexpr int PICTURE_WIDTH = 950;
constexpr int PICTURE_HEIGHT = 600;

// True between a successful init() and end().
bool window_open();
// The 950 by 600 picture: the back buffer of the game. Drawn into only while
// the window is open.
Canvas& canvas();
// Writes out every row the picture still holds as one colour alone (see
// Canvas::clear); showing the picture does it first.
void complete_picture();
// Shows the picture in the window, scaled between bars: present() without
// its wait for the next frame. False when it could not be shown.
bool show_picture();

// The blend state in force, as a draw should apply it: alpha is the opacity
// (0..255, already clamped; 255 when no blending is in force) and blending is
// false in mode 0.
bool blending();
Uint8 blend_alpha();

// While text_input_active() is true, the window module's event pump hands
// every SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_TEXTEDITING_EXT (a long
// composition, whose text handle_text_event() frees) and SDL_KEYDOWN event to
// handle_text_event() instead of the game's key state.
bool text_input_active();
void handle_text_event(const SDL_Event& event);

// The window rectangle that a rectangle of the picture is shown at, after
// scaling (for the input method's candidate window).
SDL_Rect picture_to_window(const SDL_Rect& area);

// Releases the text module's fonts and caches; end() calls it.
void shutdown_text();

}  // namespace sdl_backend
