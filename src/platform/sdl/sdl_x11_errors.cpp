// The game's answer to a broken X connection: one line on stderr and the
// exit status EXIT_DISPLAY_LOST, in place of Xlib's own handlers, which print
// several lines and end with status 1 (the status of a ranking file failure).
//
// An X error reaches us when another client destroys our window (BadWindow)
// and an X I/O error when the server goes away or kills our connection.
// Either happens inside an X call (a present, the event pump), never inside
// the ranking save, which makes no X call: the file is whole when we end.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_backend.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the headers above.
#include <X11/Xlib.h>

namespace {

// Writes one line to stderr with write(2) only: the I/O error handler may run
// with stdio in any state, and it must never return.
void say(const char* line) {
    std::size_t length = std::strlen(line);
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, line, length);
        if (n <= 0) return;
        line += n;
        length -= static_cast<std::size_t>(n);
    }
}

int on_x_error(Display* display, XErrorEvent* event) {
    char name[96] = "unknown";
    XGetErrorText(display, event->error_code, name, sizeof name);
    char line[192];
    std::snprintf(line, sizeof line, "Varnholt: the X server reported an error (%s); the game ends\n", name);
    say(line);
    ::_exit(sdl_backend::EXIT_DISPLAY_LOST);
}

int on_x_io_error(Display*) {
    say("Varnholt: the connection to the X server was lost; the game ends\n");
    ::_exit(sdl_backend::EXIT_DISPLAY_LOST);
}

}  // namespace

namespace sdl_backend {

void handle_x11_errors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

}  // namespace sdl_backend
