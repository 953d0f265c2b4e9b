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
//     volume = 10   ; a comment may follow a value
//     [world]
//     server = http://ranking.example.org:8080
//
// [world] server names the world ranking's server (an http:// or https://
// address, see world.h). Empty or absent, as it is by default, nothing ever
// leaves the machine, and a rewrite adds no line for it.
// None of this touches a rule of the game. No file yet is a new player's
// normal state: the defaults, and nothing said. An unreadable, half-written
// or nonsense file gives the defaults (for what it could not read) and one
// line on stderr, never a failed start; values out of range are clamped.
//
// A rewrite changes only the lines of the keys the game knows (and adds
// those it lacks); every other line, comment, section, unknown key or
// nonsense, stays byte for byte. A file that could not be read whole (too
// large, unreadable, not a regular file) is never rewritten. A save goes
// through files::replace_whole, as the ranking's does: the whole text to a
// new file beside the old one, synced, then renamed over it, so a crash
// leaves one or the other whole; only where the folder refuses new files
// but the file itself may be written is it written in place (files.h says
// which files are never replaced).
//
// A new key is one row of the table in settings.cpp and a field of Values.
//
// Read and written for the SDL backend (sdl_settings.cpp): plain C++ and the
// C library, no SDL.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace settings {

constexpr int VOLUME_STEPS = 10;       // the volume runs 0..VOLUME_STEPS, in even steps
constexpr int MIN_WINDOW_WIDTH = 190;  // the smallest window, a fifth of the picture (pixels)
constexpr int MIN_WINDOW_HEIGHT = 120;
constexpr int MAX_WINDOW_SIDE = 16384;         // no display is wider or taller (pixels)
constexpr std::size_t MAX_FILE_BYTES = 65536;  // a larger file is no settings file

// What the file says, or the defaults.
struct Values {
    bool fullscreen = false;
    int window_width = 950;  // the window's inner size when not full screen, pixels
    int window_height = 600;
    bool muted = false;
    int volume = VOLUME_STEPS;  // 0 (silent) .. VOLUME_STEPS (every sound at its own level)
    std::string world_server;   // the world ranking's address as written; "" sends nothing
};

// A settings file as read: the values (defaults where it had none or
// nonsense), its lines for a rewrite, and what was wrong with it.
struct File {
    Values values;
    std::vector<std::string> lines;  // every line as it stood, without its LF (a CR stays)
    bool ends_in_line_end = true;    // false when the last line had no LF
    bool rewritable = true;          // false: the file exists but was not read whole; never write it
    std::string problem;             // the first thing wrong, "" when nothing was
    int problems = 0;                // how many lines were wrong or out of range
};

// Reads the text of a settings file.
File parse(const std::string& text);

// The text of the settings file for `values`: the lines of `file` with the
// known keys' values replaced where they stand, and the keys and sections
// it lacks added.
std::string format(const File& file, const Values& values);

// The settings file's path (places::settings_file: on Linux
// $XDG_CONFIG_HOME/varnholt/settings.ini or $HOME/.config/varnholt/settings.ini);
// "" when there is no place for it.
std::string file_path();

// Reads the file at `path`. Missing: the defaults, silently. Anything else
// wrong (unreadable, too large, not a regular file, half-written, nonsense)
// gives the defaults for what could not be read and one line on stderr that
// names the file and the first fault.
File load(const std::string& path);

// Writes `values` to `path` through the replace above, making the missing
// folders of the path (mode 0700) first; untaped. 0; 0 without writing
// when `file` may not be rewritten; -1 with one line on stderr.
int save(const std::string& path, const File& file, const Values& values);

}  // namespace settings
