// Where the game keeps its files on Linux: the XDG folders (see places.h).
#include <cstdlib>
#include <string>

#include "os/places.h"

namespace places {

namespace {

// One of the player's base folders: $`variable` when it is an absolute
// path, else $HOME/`under_home` when HOME is one; "" when neither is. A
// relative base folder is invalid and ignored, as the XDG rules say: it
// would put the player's files wherever the game happens to run. The
// settings and the world ranking's key both come from here.
std::string base_folder(const char* variable, const char* under_home) {
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') return base;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/" + under_home;
    return std::string();
}

std::string in_base_folder(const char* variable, const char* under_home, const char* file) {
    const std::string base = base_folder(variable, under_home);
    return base.empty() ? base : base + "/varnholt/" + file;
}

}  // namespace

bool enter_game_folder() { return true; }

std::string game_file(const char* relative) { return relative; }

std::string settings_file() { return in_base_folder("XDG_CONFIG_HOME", ".config", "settings.ini"); }

std::string player_key_file() { return in_base_folder("XDG_DATA_HOME", ".local/share", "player.key"); }

}  // namespace places
