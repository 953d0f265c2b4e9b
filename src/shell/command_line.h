// The command line, in the usual conventions: GNU long options, --help and
// --version that print and end the program with status 0, and a mistake
// (an unknown option, a missing or unwanted argument, two actions at once,
// an empty file name) that prints one line saying what, a usage line, and
// ends it with status 2 (platform::EXIT_COMMAND_LINE), before any window
// opens. A word that is no option (and every word after "--") is a replay to
// watch, as --replay takes it: what a file manager passes.
//
// The options are one table in command_line.cpp. An option that takes a
// file is one more row naming its argument ("FILE"), read as `--name FILE`
// or `--name=FILE`, with a field below for the value. Every such file is
// taken as the player named it from their own folder: the installed Linux
// launcher (dist/varnholt.in) gives it its full path (the build reads which
// options take one from --help), and on Windows, where the game works in the
// exe's folder, platform::file_named_by_player does.
#pragma once

#include <string>

struct CommandLine {
    bool run = true;  // false: end the program at once with `status`
    int status = 0;
    std::string to_stdout;  // what to print before running or ending
    std::string to_stderr;
    // The player's choices for this run, for platform::set_player_choices:
    // platform::CHOICE_REMEMBERED leaves it to the remembered settings.
    int fullscreen;
    int muted;
    // A replay to watch in the window, or to check with no window: empty
    // for a game played live.
    std::string replay_file;
    std::string verify_file;
    // A replay to send to the world ranking's server: empty for none.
    std::string submit_file;
    CommandLine();
};

// Reads the arguments after the program's name (argv[1..argc-1]).
CommandLine read_command_line(int argc, const char* const argv[]);
