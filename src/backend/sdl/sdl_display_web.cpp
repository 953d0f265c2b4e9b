// The display in the browser: the page's canvas is always there, and
// nothing can break under the game the way an X connection does (see
// sdl_backend.h). A failure says its one line on the page (web/README.md),
// never in a message box, which would be a blocking alert().
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

const char* const NO_DISPLAY = "no canvas to draw on";

bool display_available() { return true; }

std::string display_name() { return std::string(); }

bool display_answers() { return true; }

bool failure_box_possible() { return false; }

void watch_display_start() {}

void display_started() {}

void handle_display_errors() {}

void go_on_after_display_loss(SDL_Window*) {}

bool display_lost() { return false; }

bool release_after_display_loss() { return true; }

void end_after_display_lost() { std::_Exit(platform::EXIT_DISPLAY_LOST); }

bool window_size_on_server(SDL_Window*, int*, int*) { return false; }

}  // namespace sdl_backend
