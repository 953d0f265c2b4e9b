// Where the game keeps its files on Linux: the XDG folders (see places.h).
#include <cstdlib>
#include <string>

#include "platform/places.h"

namespace places {

bool enter_game_folder() { return true; }

std::string game_file(const char* relative) { return relative; }

std::string settings_file() {
    // A relative base folder is invalid and ignored, as the XDG rules say:
    // it would put the settings wherever the game happens to run.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/varnholt/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/varnholt/settings.ini";
    return std::string();
}

std::string player_key_file() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/varnholt/player.key";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/varnholt/player.key";
    return std::string();
}

}  // namespace places
