// What the window, input, drawing and sound files of the SDL backend share
// with each other (the text module's share is sdl_internal.h). Game code
// never sees this header.
#pragma once

#include <SDL.h>

namespace sdl_backend {

// ------------------------------------------------ window (sdl_window.cpp)
// The game's window; nullptr before init() and after end().
SDL_Window* window();
// The picture pixel under a window point, through the current scaling;
// not clamped (see picture_view.h).
void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y);

// -------------------------------------------------- input (sdl_input.cpp)
// Nothing held, nothing counted: at init() and end().
void reset_input();
// At the start of each message pump: presses that the game has had a frame
// to see are forgotten, so only keys and buttons still held read as down.
void begin_input_frame();
// Keys, buttons, wheel and pointer events into the game's input state.
void handle_input_event(const SDL_Event& event);

// ---------------------------------------- pictures, shapes (sdl_draw.cpp)
// Frees every picture, cached picture file and disc; end() calls it while
// the renderer still exists.
void release_pictures();

// -------------------------------------------------- sound (sdl_sound.cpp)
// Opens the audio device; without one every sound load returns -1.
void open_sound();
// Stops and frees every sound and closes the device.
void close_sound();
// Holds every playing sound while the window is inactive, and lets it go on.
void pause_sounds(bool paused);
// Starts the plays that waited for their sound's decode; once per message pump.
void start_decoded_sounds();

}  // namespace sdl_backend
