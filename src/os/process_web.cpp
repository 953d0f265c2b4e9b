// The process in the browser (and under node, for the verifier): no
// launcher and no terminal. web/storage.js has set up the game's folder
// before main; what the game says on stderr reaches the page's printErr,
// which shows a failure's line. When the program ends, the page is told
// (Module.varnholtEnded, web/README.md): emscripten's own onExit does not
// come for a main that waited on the browser.
#include <emscripten.h>

#include <string>

#include "platform/platform.h"

namespace platform {

bool prepare_process(int*, char***) { return true; }

int ending_with(int status) {
    EM_ASM(
        {
            if (Module.varnholtEnded) Module.varnholtEnded($0);
        },
        status);
    return status;
}

std::string file_named_by_player(const char* path) { return path; }

// The browser keeps the exit statuses of Linux, whose C library it mimics.
ExitStatusOs this_os() { return ExitStatusOs::LINUX; }

const char* settings_place_for_help() { return "the browser's storage for this page (IndexedDB)"; }

char path_separator() { return '/'; }

// Paths are written as the game joins them, with '/'.
std::string shown_path(const std::string& path) { return path; }

const char* text_line_end() { return "\n"; }

}  // namespace platform
