// The process at start-up on Linux: the launcher (dist/varnholt.in) has
// already moved to the game's folder and named files from the player's.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "os/files.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace {

// What the game says on stderr, kept while stderr reaches no person.
std::FILE* kept_lines = nullptr;
int player_stderr = -1;  // where stderr went before

// A terminal, a file or a pipe has a reader; /dev/null, a socket (a
// desktop's journal) or a closed stderr has none.
bool stderr_read() {
    if (::isatty(STDERR_FILENO) != 0) return true;
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

void keep_stderr() {
    if (stderr_read()) return;
    kept_lines = std::tmpfile();
    if (kept_lines == nullptr) return;
    std::fflush(stderr);
    player_stderr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(kept_lines), STDERR_FILENO);
}

}  // namespace

namespace platform {

bool prepare_process(int*, char***) {
    keep_stderr();
    return true;
}

int ending_with(int status) {
    if (kept_lines == nullptr) return status;
    std::fflush(stderr);
    const std::string said = files::whole_stream(kept_lines);
    // The lines go where stderr went, too (the journal keeps them).
    if (player_stderr >= 0) {
        ::dup2(player_stderr, STDERR_FILENO);
        ::close(player_stderr);
        player_stderr = -1;
        std::fputs(said.c_str(), stderr);
    }
    std::fclose(kept_lines);
    kept_lines = nullptr;
    if (status != 0 && !said.empty()) device::show_failure(said.c_str());
    return status;
}

std::string file_named_by_player(const char* path) { return path; }

ExitStatusOs this_os() { return ExitStatusOs::LINUX; }

const char* settings_place_for_help() {
    return "$XDG_CONFIG_HOME/varnholt/settings.ini (by default ~/.config/varnholt/)";
}

char path_separator() { return '/'; }

std::string shown_path(const std::string& path) { return path; }

const char* text_line_end() { return "\n"; }

}  // namespace platform
