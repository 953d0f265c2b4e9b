// The display on Windows: there is always a desktop to open the window on,
// and no X server whose errors need handlers. A window that is gone under
// the game (destroyed from outside, its desktop ended) is a lost display:
// one line on stderr, the game finishes its frame and keeps its run, and
// the program ends with platform::EXIT_DISPLAY_LOST, as on Linux. The
// window is looked at in the frame (the event pump and the size asked every
// few frames), never inside the ranking save.
//
// The Windows session ending under the game (the player logs off or shuts
// down, or an installer's restart manager asks the game to close) takes the
// desktop away the same way. Windows ends the process soon after it has
// answered WM_ENDSESSION, so the game acts on the question that comes
// first, WM_QUERYENDSESSION: it lets the session end and ends as a lost
// window does, writing the run's replay and the settings before its thread
// pumps messages again.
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
bool session_ending = false;        // Windows asked whether the session may end
WNDPROC sdl_window_proc = nullptr;  // SDL's own procedure for the game's window

// Sees the game's window messages before SDL does; only the end of the
// session is ours, every message goes on to SDL.
LRESULT CALLBACK watch_session_end(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_QUERYENDSESSION) {
        session_ending = true;
        return TRUE;
    }
    return CallWindowProcW(sdl_window_proc, window, message, wparam, lparam);
}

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
    sdl_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(game_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch_session_end)));
}

bool display_lost() {
    if (lost || game_window == nullptr) return lost;
    const char* why = nullptr;
    if (session_ending) {
        why = "Varnholt: the Windows session ends; the game keeps its run and ends\n";
    } else if (!IsWindow(game_window)) {
        why = "Varnholt: the game's window was lost; the game ends\n";
    }
    if (why != nullptr) {
        lost = true;
        std::fputs(why, stderr);
        std::fflush(stderr);
    }
    return lost;
}

void end_after_display_lost() { std::_Exit(platform::EXIT_DISPLAY_LOST); }

// SDL's own size is the window's client size here.
bool window_size_on_server(SDL_Window*, int*, int*) { return false; }

}  // namespace sdl_backend
