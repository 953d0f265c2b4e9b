// The display on Linux: whether there is one to open the window on, and the
// game's answer to a broken X connection: one line on stderr, the run's
// replay and the settings written, and the exit status
// platform::EXIT_DISPLAY_LOST, in place of Xlib's own handlers, which print
// several lines and end at once with status 1 (the status of a ranking file
// failure), losing the run.
//
// An X error reaches us when another client destroys our window (BadWindow)
// and an X I/O error when the server goes away or kills our connection.
// Either happens inside an X call (a present, the event pump), never inside
// the ranking save, which makes no X call: the file is whole when we end.
// Our handlers only note the loss and return; Xlib then answers every later
// call on a dead connection with nothing, the event pump asks the game to
// quit as a closed window does, and end() writes what the session keeps and
// ends the program without another X call.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backend/sdl/sdl_backend.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the headers above.
#include <X11/Xlib.h>

namespace {

// Writes one line to stderr with write(2) only: the error handlers run
// inside Xlib, with stdio in any state.
void say(const char* line) {
    std::size_t length = std::strlen(line);
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, line, length);
        if (n <= 0) return;
        line += n;
        length -= static_cast<std::size_t>(n);
    }
}

bool lost = false;                           // the display broke under the game: it ends at the next pump
std::atomic<bool> display_let_us_in{false};  // an X display took our look at it and answered
bool going_on = false;                       // Xlib lets the game go on after an I/O error (the window is open)

// Only the first loss is told: one line, whatever follows it.
int on_x_error(Display* display, XErrorEvent* event) {
    if (lost) return 0;
    lost = true;
    char name[96] = "unknown";
    XGetErrorText(display, event->error_code, name, sizeof name);
    char line[192];
    std::snprintf(line, sizeof line, "Varnholt: the X server reported an error (%s); the game ends\n", name);
    say(line);
    return 0;
}

int on_x_io_error(Display*) {
    if (!lost) say("Varnholt: the connection to the X server was lost; the game ends\n");
    lost = true;
    // Before the window opens there is no run to keep.
    if (!going_on) ::_exit(platform::EXIT_DISPLAY_LOST);
    return 0;
}

// Xlib's own ending after an I/O error, which would exit at once: returning
// lets the game finish its frame and keep its run.
void go_on_after_x_io_error(Display*, void*) {}

}  // namespace

namespace sdl_backend {

const char* const NO_DISPLAY = "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)";

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// Without any display SDL silently picks an offscreen driver and the game
// would run in a window nobody sees; refuse instead.
bool display_available() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("SDL_VIDEODRIVER"); }

// The display the player named, for the message when it does not answer.
std::string display_name() {
    if (env_set("DISPLAY")) return std::string("DISPLAY=") + std::getenv("DISPLAY");
    return env_set("WAYLAND_DISPLAY") ? std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY")
                                      : std::string();
}

bool display_answers() {
    // Only an X display is probed, and only where SDL would take it.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!env_set("DISPLAY") || (driver != nullptr && driver[0] != '\0' && std::strcmp(driver, "x11") != 0)) return true;
    // Our own connection, on a thread of its own: a server that never
    // answers keeps that thread waiting, never the game. Left behind, the
    // thread ends with the process.
    struct Probe {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto probe = std::make_shared<Probe>();
    std::thread([probe] {
        // Closed before the game hears of it: Xlib is never used on two
        // threads at once.
        // XCloseDisplay waits for the server's answer to a last request:
        // a server that took the connection and then stands still fails
        // here too.
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr) {
            XCloseDisplay(display);
            display_let_us_in = true;
        }
        std::lock_guard<std::mutex> hold(probe->lock);
        probe->finished = true;
        probe->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(probe->lock);
    const bool finished =
        probe->done.wait_for(hold, std::chrono::milliseconds(DISPLAY_WAIT_MS), [&probe] { return probe->finished; });
    // A display that refused at once is SDL's to report, as before.
    return finished;
}

namespace {

// The watch over SDL's start on the display: armed until the window shows.
struct StartWatch {
    std::mutex lock;
    std::condition_variable done;
    bool started = false;
};
std::shared_ptr<StartWatch> start_watch;

}  // namespace

void watch_display_start() {
    start_watch = std::make_shared<StartWatch>();
    // The line is made now: the watch ends the program from its own thread,
    // with the game's thread standing inside Xlib.
    const std::string line = "Varnholt: the display does not answer (" + display_name() + ")\n";
    std::thread([watch = start_watch, line] {
        std::unique_lock<std::mutex> hold(watch->lock);
        if (watch->done.wait_for(hold, std::chrono::milliseconds(DISPLAY_START_WAIT_MS),
                                 [&watch] { return watch->started; }))
            return;
        say(line.c_str());
        ::_exit(platform::EXIT_START_FAILED & 0xFF);
    }).detach();
}

void display_started() {
    if (!start_watch) return;
    {
        const std::lock_guard<std::mutex> hold(start_watch->lock);
        start_watch->started = true;
    }
    start_watch->done.notify_all();
    start_watch.reset();
}

bool window_size_on_server(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

void handle_display_errors() {
    lost = false;
    going_on = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

void go_on_after_display_loss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetIOErrorExitHandler(info.info.x11.display, go_on_after_x_io_error, nullptr);
    going_on = true;
}

bool display_lost() { return lost; }

bool failure_box_possible() { return display_let_us_in; }

bool release_after_display_loss() { return false; }

void end_after_display_lost() { ::_exit(platform::EXIT_DISPLAY_LOST); }

}  // namespace sdl_backend
