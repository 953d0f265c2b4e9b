// The display on Windows: there is always a desktop to open the window on,
// and no X server whose errors need handlers. A window that is gone while
// the game runs (destroyed from outside, its desktop ended) ends the game
// with one line on stderr and the status platform::EXIT_DISPLAY_LOST, as a
// broken X connection does on Linux. The check runs in the frame (the
// window's size is asked every few frames), never inside the ranking save:
// the file is whole when we end.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

const char* const NO_DISPLAY = "no desktop to open the window on";

bool display_available() { return true; }

std::string display_name() { return std::string(); }

bool display_answers() { return true; }

bool window_size_on_server(SDL_Window* window, int*, int*) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return false;
    if (!IsWindow(info.info.win.window)) {
        std::fputs("Varnholt: the game's window was lost; the game ends\n", stderr);
        std::fflush(stderr);
        std::_Exit(platform::EXIT_DISPLAY_LOST);
    }
    // SDL's own size is the window's client size here.
    return false;
}

void handle_display_errors() {}

}  // namespace sdl_backend
