// The player's remembered settings: full screen or not, the window's size,
// mute and volume, kept between runs in a small INI file that a person can
// read and edit:
//
//     [window]
//     fullscreen = 0
//     width = 950
//     height = 600
//     [sound]
//     mute = 0
//     volume = 10
//     [world]
//     server =
//
// [world] server names the world ranking's server (an http:// or https://
// address, see world.h); empty, as it is by default, nothing ever leaves
// the machine.
// None of this touches a rule of the game. A missing, unreadable,
// half-written or nonsense file gives the defaults (what it could not read)
// and one line on stderr, never a failed start; values out of range are
// clamped. A rewrite keeps every comment, section and key it does not know,
// and replaces the file the crash-safe way the ranking is saved.
//
// Shared by both backends: plain C++ and the C library, no SDL.
#pragma once

#include <string>
#include <vector>

namespace platform {

constexpr int VOLUME_STEPS = 10;       // the volume runs 0..VOLUME_STEPS, in even steps
constexpr int MIN_WINDOW_WIDTH = 190;  // the smallest window, a fifth of the picture (pixels)
constexpr int MIN_WINDOW_HEIGHT = 120;
constexpr int MAX_WINDOW_SIDE = 16384;      // no display is wider or taller (pixels)
constexpr long MAX_SETTINGS_BYTES = 65536;  // a larger file is no settings file

struct Settings {
    bool fullscreen = false;
    int window_width = 950;  // the window's inner size when not full screen, pixels
    int window_height = 600;
    bool muted = false;
    int volume = VOLUME_STEPS;  // 0 (silent) .. VOLUME_STEPS (every sound at its own level)
    std::string world_server;   // the world ranking's address as written; "" sends nothing
};

// A settings file as read: the values (defaults where it had none or
// nonsense), the lines to keep on a rewrite, and what was wrong with it.
struct SettingsFile {
    Settings values;
    std::vector<std::string> lines;  // every line worth keeping, without its line end
    std::string problem;             // the first thing wrong, "" when nothing was
    int problems = 0;                // how many lines were wrong or out of range
};

// Reads the text of a settings file.
SettingsFile parse_settings(const std::string& text);

// The text of the settings file for `values`: the kept lines of `file` with
// the known keys' values replaced where they stand, and the keys and
// sections it lacks added.
std::string format_settings(const SettingsFile& file, const Settings& values);

// $XDG_CONFIG_HOME/varnholt/settings.ini, or ~/.config/varnholt/settings.ini
// when XDG_CONFIG_HOME is unset, empty or not an absolute path; "" when
// neither that nor HOME is known.
std::string settings_path();

// Reads the file at `path`. Whatever goes wrong (missing, unreadable, too
// large, half-written, nonsense) gives the defaults for what could not be
// read and one line on stderr that names the file and the first fault.
SettingsFile load_settings(const std::string& path);

// Writes `values` to `path` through replace_file(), making the folder
// (mode 0700) first when it is missing. 0, or -1 with one line on stderr.
int save_settings(const std::string& path, const SettingsFile& file, const Settings& values);

}  // namespace platform
