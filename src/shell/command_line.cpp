// The command line's one table of options, its reading, and --help and
// --version printed from that table and the exit statuses' (see
// command_line.h).
#include "shell/command_line.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/platform.h"

#ifndef VARNHOLT_VERSION
#define VARNHOLT_VERSION "unknown"
#endif

namespace {

constexpr const char* PROGRAM = "varnholt";
constexpr std::size_t HELP_WIDTH = 79;    // characters a line of the help takes at most
constexpr std::size_t STATUS_COLUMN = 7;  // where an exit status's text starts

enum class Ending { NONE, HELP, VERSION };

// What the reading has found so far.
struct Reading {
    CommandLine line;
    Ending ending = Ending::NONE;
    std::string action;  // the action asked for, as a mistake names it ("option '--verify'"), "" for none
};

struct Option {
    const char* name;      // with its two dashes
    const char* argument;  // the argument's name in the help, or nullptr for none
    void (*apply)(Reading& reading, const char* argument);
    const char* help;
};

// Watching a replay, asked for with --replay FILE or by naming the file alone.
void watch_file(Reading& reading, const char* file) { reading.line.replay_file = file; }

constexpr Option OPTIONS[] = {
    {"--fullscreen", nullptr, [](Reading& r, const char*) { r.line.fullscreen = 1; },
     "start full screen (F11 or Alt+Enter switches while playing)"},
    {"--windowed", nullptr, [](Reading& r, const char*) { r.line.fullscreen = 0; }, "start in a window"},
    {"--mute", nullptr, [](Reading& r, const char*) { r.line.muted = 1; },
     "start with every sound muted (M switches while playing)"},
    {"--replay", "FILE", watch_file, "watch a recorded run (Space pauses, F or Right plays at 4x, Esc leaves)"},
    {"--verify", "FILE", [](Reading& r, const char* file) { r.line.verify_file = file; },
     "play a recorded run with no window and say whether it holds and is eligible"},
    {"--submit", "FILE", [](Reading& r, const char* file) { r.line.submit_file = file; },
     "send a recorded run to the world ranking's server and wait for its verdict"},
    {"--help", nullptr, [](Reading& r, const char*) { r.ending = Ending::HELP; }, "show this help and exit"},
    {"--version", nullptr, [](Reading& r, const char*) { r.ending = Ending::VERSION; }, "show the version and exit"},
};

// A word that is no option: a replay to watch, as --replay takes it. It is
// what a file manager passes when a replay is opened with the game.
constexpr Option BARE_FILE = {"", "FILE", watch_file,
                              "A FILE named with no option is a replay to watch, as with --replay FILE: what "
                              "opening a replay from the desktop passes."};

std::string usage_line() {
    std::string usage = std::string("Usage: ") + PROGRAM;
    for (const Option& option : OPTIONS) {
        usage += std::string(" [") + option.name;
        if (option.argument != nullptr) usage += std::string(" ") + option.argument;
        usage += "]";
    }
    return usage + " [" + BARE_FILE.argument + "]\n";
}

// `text` wrapped to the help's width, each line after the first indented
// by `indent` spaces.
std::string wrapped(const std::string& text, std::size_t indent) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && indent + line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line + "\n";
}

// The exit statuses, from their table: the game's, then each option's.
std::string exit_status_help() {
    std::string text;
    const char* action = nullptr;
    for (const platform::ExitStatusRow& row : platform::EXIT_STATUSES) {
        if (row.os != platform::ExitStatusOs::EVERY && row.os != platform::this_os()) continue;
        if (action == nullptr || std::string(action) != row.action) {
            action = row.action;
            text += action[0] == '\0' ? std::string("\nExit status:\n") : std::string("With ") + action + ":\n";
        }
        std::string status = "  " + std::to_string(row.status & 0xFF);
        status.resize(STATUS_COLUMN, ' ');
        text += status + wrapped(row.when, STATUS_COLUMN);
    }
    return text;
}

std::string help_text() {
    std::string text = std::string("Usage: ") + PROGRAM + " [OPTION]... [" + BARE_FILE.argument + "]\n";
    text += "Varnholt, a shooting gallery played with the mouse.\n\n";
    for (const Option& option : OPTIONS) {
        std::string left = std::string("  ") + option.name;
        if (option.argument != nullptr) left += std::string(" ") + option.argument;
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + option.help + "\n";
    }
    text += "\n" + wrapped(BARE_FILE.help, 0);
    const std::string folder_end(1, platform::path_separator());
    text +=
        "\nKeys: F11 or Alt+Enter full screen on and off; M all sound off and on;\n"
        "- and + (also on the keypad) the volume down and up in ten steps.\n";
    text += wrapped(std::string("Full screen, the window's size, mute and volume are remembered in ") +
                        platform::settings_place_for_help() + ".",
                    0);
    text += "\n" + wrapped("Replays of every run are kept in replays" + folder_end +
                               " beside the ranking. With [world] server = URL in the settings, replays of runs "
                               "that scored are also sent to that world ranking (what cannot be sent waits in "
                               "replays" +
                               folder_end + "outbox" + folder_end + "); with none set, nothing leaves the machine.",
                           0);
    text += exit_status_help();
    return text;
}

void mistake(Reading& reading, const std::string& what) {
    reading.line.run = false;
    reading.line.status = platform::EXIT_COMMAND_LINE;
    reading.line.to_stderr = std::string(PROGRAM) + ": " + what + "\n" + usage_line();
}

// An option that takes a file, or a file named alone, is an action (watch
// it, check it): one at most, and never with an empty name, which would
// otherwise start the game.
void take_action(Reading& reading, const Option& option, const char* file) {
    const std::string what = option.name[0] != '\0' ? std::string("option '") + option.name + "'"
                                                    : "the file '" + platform::shown_path(file) + "'";
    if (file[0] == '\0') {
        mistake(reading, option.name[0] != '\0' ? what + " requires a file name, not an empty one"
                                                : std::string("an empty file name"));
    } else if (!reading.action.empty()) {
        mistake(reading, reading.action + " and " + what + " ask for two things at once");
    } else {
        reading.action = what;
        option.apply(reading, platform::file_named_by_player(file).c_str());
    }
}

const Option* find_option(const std::string& name) {
    for (const Option& option : OPTIONS) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

CommandLine::CommandLine() : fullscreen(platform::CHOICE_REMEMBERED), muted(platform::CHOICE_REMEMBERED) {}

CommandLine read_command_line(int argc, const char* const argv[]) {
    Reading reading;
    bool options_over = false;  // after "--" every word is a file, even one that starts with '-'
    for (int i = 1; i < argc && reading.line.run && reading.ending == Ending::NONE; ++i) {
        const std::string word = argv[i];
        if (!options_over && word == "--") {
            options_over = true;
            continue;
        }
        if (options_over || word.empty() || word[0] != '-') {
            take_action(reading, BARE_FILE, argv[i]);
            continue;
        }
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            const bool option_like = word.size() > 1;
            mistake(reading, (option_like ? "unrecognized option '" : "unexpected argument '") + word + "'");
            break;
        }
        const std::string::size_type equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const Option* option = find_option(name);
        if (option == nullptr) {
            mistake(reading, "unrecognized option '" + name + "'");
        } else if (option->argument == nullptr && equals != std::string::npos) {
            mistake(reading, "option '" + name + "' doesn't allow an argument");
        } else if (option->argument == nullptr) {
            option->apply(reading, nullptr);
        } else if (equals == std::string::npos && i + 1 >= argc) {
            mistake(reading, "option '" + name + "' requires an argument");
        } else {
            take_action(reading, *option, equals != std::string::npos ? argv[i] + equals + 1 : argv[++i]);
        }
    }
    if (reading.line.run && reading.ending != Ending::NONE) {
        reading.line.run = false;
        reading.line.status = 0;
        reading.line.to_stdout =
            reading.ending == Ending::HELP ? help_text() : std::string(PROGRAM) + " " + VARNHOLT_VERSION + "\n";
    }
    return reading.line;
}
