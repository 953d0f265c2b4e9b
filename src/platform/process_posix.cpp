// The process at start-up on Linux: the launcher (dist/varnholt.in) has
// already moved to the game's folder and named files from the player's.
#include <string>

#include "platform/platform.h"

namespace platform {

bool prepare_process(int*, char***) { return true; }

std::string file_named_by_player(const char* path) { return path; }

ExitStatusOs this_os() { return ExitStatusOs::LINUX; }

const char* settings_place_for_help() {
    return "$XDG_CONFIG_HOME/varnholt/settings.ini (by default ~/.config/varnholt/)";
}

char path_separator() { return '/'; }

}  // namespace platform
