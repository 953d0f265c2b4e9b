// The display on Windows: there is always a desktop to open the window on,
// and no X server whose errors need handlers. A window that is gone under
// the game (destroyed from outside, its desktop ended) is a lost display:
// one line on stderr, the game finishes its frame and keeps its run, and
// the program ends with platform::EXIT_DISPLAY_LOST, as on Linux. The
// window is looked at in the frame (the event pump and the size asked every
// few frames), never inside the ranking save.
//
// The Windows session ending under the game (the player signs out or shuts
// down, or an installer's restart manager closes the game) takes the desktop
// away the same way. Windows asks every top-level window (WM_QUERYENDSESSION;
// the game lets it end), then tells it (WM_ENDSESSION), and may end the
// process as soon as all of its windows have answered that. So a hidden
// window on a thread of its own, the session watcher, keeps its answer until
// the game has kept its run and ended: the frame sees session_ending, the
// game ends as after a lost window, and the process is gone before the
// watcher answers. A session's end that is called off changes nothing.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

HWND game_window = nullptr;  // once the window is open
bool lost = false;
std::atomic<bool> session_ending{false};  // set by the session watcher's thread
// How long the watcher holds its answer for a game that does not end: then
// Windows may end the process itself.
constexpr DWORD SESSION_END_WAIT_MS = 10000;

LRESULT CALLBACK watch_session(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_ENDSESSION) {
        if (wparam == FALSE) return 0;  // called off
        session_ending = true;
        Sleep(SESSION_END_WAIT_MS);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD WINAPI run_session_watcher(void*) {
    WNDCLASSW kind{};
    kind.lpfnWndProc = watch_session;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"VarnholtSessionWatcher";
    if (RegisterClassW(&kind) == 0) return 1;
    // Top-level, so that Windows asks it, and never shown.
    if (CreateWindowExW(WS_EX_TOOLWINDOW, kind.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                        kind.hInstance, nullptr) == nullptr)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

const char* const NO_DISPLAY = "no desktop to open the window on";

bool display_available() { return true; }

std::string display_name() { return std::string(); }

bool display_answers() { return true; }

bool failure_box_possible() { return true; }

void watch_display_start() {}

void display_started() {}

void handle_display_errors() {}

void go_on_after_display_loss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    game_window = info.info.win.window;
    // The watcher lives until the process ends.
    const HANDLE watcher = CreateThread(nullptr, 0, run_session_watcher, nullptr, 0, nullptr);
    if (watcher != nullptr) CloseHandle(watcher);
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

// The window and the devices are released first (end() does it): ending the
// process while SDL's sound thread still ran was seen under Wine, at the
// session's end, to crash in the process's teardown.
bool release_after_display_loss() { return true; }

void end_after_display_lost() { std::_Exit(platform::EXIT_DISPLAY_LOST); }

// SDL's own size is the window's client size here.
bool window_size_on_server(SDL_Window*, int*, int*) { return false; }

}  // namespace sdl_backend
