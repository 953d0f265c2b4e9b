// The display on Windows: there is always a desktop to open the window on,
// and no X server whose errors need handlers. A window that is gone under
// the game (destroyed from outside, its desktop ended) is a lost display:
// one line on stderr, the game finishes its frame and keeps its run, and
// the program ends with platform::EXIT_DISPLAY_LOST, as on Linux. The
// window is looked at in the frame (the event pump and the size asked every
// few frames), never inside the ranking save.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

HWND game_window = nullptr;  // once the window is open
bool lost = false;

}  // namespace

const char* const NO_DISPLAY = "no desktop to open the window on";

bool display_available() { return true; }

std::string display_name() { return std::string(); }

bool display_answers() { return true; }

void handle_display_errors() {}

void go_on_after_display_loss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    game_window = info.info.win.window;
}

bool display_lost() {
    if (!lost && game_window != nullptr && !IsWindow(game_window)) {
        lost = true;
        std::fputs("Varnholt: the game's window was lost; the game ends\n", stderr);
        std::fflush(stderr);
    }
    return lost;
}

void end_after_display_lost() { std::_Exit(platform::EXIT_DISPLAY_LOST); }

// SDL's own size is the window's client size here.
bool window_size_on_server(SDL_Window*, int*, int*) { return false; }

}  // namespace sdl_backend
