// Destroys an X window that belongs to another client, as any X client may:
// the outside test's way of pulling the game's window from under it.
//   x_destroy_window WINDOW_ID     (decimal or 0x hex, as xdotool prints it)
// Exit status 0 when the server took the request, 1 otherwise.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {
bool failed = false;
int note_error(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_destroy_window WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x_destroy_window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    XDestroyWindow(display, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)));
    XSync(display, False);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
