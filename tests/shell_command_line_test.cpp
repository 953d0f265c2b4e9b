// The command line: the player's choices, --help and --version, and every
// kind of mistake, which ends the program with status 2 before any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/command_line.h"

namespace {

// Feeds lists of words to read_command_line() and checks the CommandLine it returns. read() puts
// the program's name in front, where argv[0] stands, so the cases hold only what a player would
// type. The results come in three kinds: a line to run with nothing to print, a request for
// information with status 0 and text for stdout, and a mistake with its own status and text for
// stderr. The tests look only at the returned fields, so no window or replay is needed.
CommandLine read(std::vector<const char*> words) {
    words.insert(words.begin(), "varnholt");
    return read_command_line(static_cast<int>(words.size()), words.data());
}

// What a choice holds when no option on the line sets it, as distinct from 0 and 1, which are
// explicit answers.
constexpr int REMEMBERED = platform::CHOICE_REMEMBERED;

TEST(CommandLine, ThePlayersChoicesForThisRun) {
    struct Case {
        std::vector<const char*> words;
        int fullscreen;
        int muted;
    };
    // The two choices are independent: --mute leaves fullscreen remembered, and the reverse. The
    // empty list still passes one word, the program's name. A "--" with nothing after it is no
    // mistake and names no file.
    const Case cases[] = {
        {{}, REMEMBERED, REMEMBERED},
        {{"--fullscreen"}, 1, REMEMBERED},
        {{"--windowed"}, 0, REMEMBERED},
        {{"--mute"}, REMEMBERED, 1},
        {{"--fullscreen", "--mute", "--windowed"}, 0, 1},  // the last of two wins
        {{"--mute", "--"}, REMEMBERED, 1},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.words);
        EXPECT_TRUE(line.run);
        EXPECT_EQ(line.fullscreen, c.fullscreen);
        EXPECT_EQ(line.muted, c.muted);
        // The joined text is empty only if both parts are, so one check covers the two streams.
        EXPECT_EQ(line.to_stdout + line.to_stderr, "");
    }
}

TEST(CommandLine, AReplayFileIsTakenInEitherSpelling) {
    const CommandLine watch = read({"--replay", "runs/a.replay"});
    EXPECT_TRUE(watch.run);
    EXPECT_EQ(watch.replay_file, "runs/a.replay");
    // The fields of the other actions must stay empty, since a file belongs to exactly one action.
    EXPECT_EQ(watch.verify_file, "");
    // With "=" the name is part of the same word, so the next word is read as an option again; the
    // check of muted below shows that --mute wasn't taken as a file.
    const CommandLine check = read({"--verify=b.replay", "--mute"});
    EXPECT_TRUE(check.run);
    EXPECT_EQ(check.verify_file, "b.replay");
    EXPECT_EQ(check.replay_file, "");
    EXPECT_EQ(check.muted, 1);
    const CommandLine send = read({"--submit", "c.replay"});
    EXPECT_TRUE(send.run);
    EXPECT_EQ(send.submit_file, "c.replay");
    EXPECT_EQ(send.verify_file, "");
}

// What a file manager passes when a replay is opened with the game, or
// dropped on it: the file alone, watched as --replay watches it.
TEST(CommandLine, AFileNamedAloneIsWatched) {
    struct Case {
        std::vector<const char*> words;
        const char* watched;
    };
    // No ending is required of the name ("level3" is taken), a path with spaces is one word, and
    // options may stand on both sides of the file.
    const Case cases[] = {
        {{"run.replay"}, "run.replay"},
        {{"/home/p/My Runs/a.replay"}, "/home/p/My Runs/a.replay"},
        {{"--mute", "level3", "--windowed"}, "level3"},
        {{"--", "-odd.replay"}, "-odd.replay"},  // after "--" a leading dash is part of the name
        {{"--", "--mute"}, "--mute"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.words);
        EXPECT_TRUE(line.run) << c.watched << ": " << line.to_stderr;
        EXPECT_EQ(line.replay_file, c.watched);
        EXPECT_EQ(line.verify_file + line.submit_file, "");
    }
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero) {
    // Reading stops at --help: the unknown --bogus after it goes unreported, and the --mute before
    // it does no harm. The mistakes below hold the opposite order, where the unknown option comes
    // first and wins.
    const CommandLine help = read({"--mute", "--help", "--bogus"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.to_stderr, "");
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.to_stdout.rfind("Usage: varnholt [OPTION]... [FILE]\n", 0), 0u) << help.to_stdout;
    for (const char* option : {"--fullscreen", "--windowed", "--mute", "--help", "--version", "settings.ini"}) {
        EXPECT_NE(help.to_stdout.find(option), std::string::npos) << option;
    }

    const CommandLine version = read({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.to_stdout.rfind("varnholt ", 0), 0u);
    // If the first newline is also the last character, the text is one line and ends properly.
    EXPECT_EQ(version.to_stdout.find('\n'), version.to_stdout.size() - 1) << "one line: " << version.to_stdout;
}

TEST(CommandLine, AMistakeSaysWhatAndGivesTheUsageOnStderrWithStatusTwo) {
    struct Case {
        std::vector<const char*> words;
        const char* first_line;
    };
    // The first mistake met decides the message. Where two actions clash, they are named in the
    // order they were typed, so "--verify=a --replay=b" names --verify first. Repeating one action
    // is a clash too, unlike --fullscreen and --windowed, where the last wins. A lone "-" is
    // neither an option nor a file, and an empty word is refused with or without an option before
    // it.
    const Case cases[] = {
        {{"--fulscreen"}, "varnholt: unrecognized option '--fulscreen'"},
        {{"--mute=yes"}, "varnholt: option '--mute' doesn't allow an argument"},
        {{"-f"}, "varnholt: unrecognized option '-f'"},
        {{"-"}, "varnholt: unexpected argument '-'"},
        {{"--windowed", "--nope", "--help"}, "varnholt: unrecognized option '--nope'"},  // before --help is read
        {{"--replay"}, "varnholt: option '--replay' requires an argument"},
        {{"--verify"}, "varnholt: option '--verify' requires an argument"},
        // An empty file name would start the game; two actions would drop one.
        {{"--verify", ""}, "varnholt: option '--verify' requires a file name, not an empty one"},
        {{"--verify="}, "varnholt: option '--verify' requires a file name, not an empty one"},
        {{"--replay", ""}, "varnholt: option '--replay' requires a file name, not an empty one"},
        {{"--replay="}, "varnholt: option '--replay' requires a file name, not an empty one"},
        {{"--replay", "a", "--verify", "b"},
         "varnholt: option '--replay' and option '--verify' ask for two things at once"},
        {{"--verify=a", "--replay=b"}, "varnholt: option '--verify' and option '--replay' ask for two things at once"},
        {{"--replay", "a", "--replay", "b"},
         "varnholt: option '--replay' and option '--replay' ask for two things at once"},
        // A file named alone is an action too.
        {{"a.replay", "--verify", "b"},
         "varnholt: the file 'a.replay' and option '--verify' ask for two things at once"},
        {{"--submit=b", "a.replay"}, "varnholt: option '--submit' and the file 'a.replay' ask for two things at once"},
        {{"a.replay", "b.replay"}, "varnholt: the file 'a.replay' and the file 'b.replay' ask for two things at once"},
        {{"--", "a", "b"}, "varnholt: the file 'a' and the file 'b' ask for two things at once"},
        {{""}, "varnholt: an empty file name"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.words);
        EXPECT_FALSE(line.run) << c.first_line;
        EXPECT_EQ(line.status, platform::EXIT_COMMAND_LINE) << c.first_line;
        EXPECT_EQ(line.to_stdout, "") << c.first_line;
        // The whole text is compared, not just its start: the message, one newline, then the short
        // usage with its own newline. A new option in that usage has to be added here as well, or
        // every case fails.
        EXPECT_EQ(line.to_stderr, std::string(c.first_line) +
                                      "\nUsage: varnholt [--fullscreen] [--windowed] [--mute] [--replay FILE] "
                                      "[--verify FILE] [--submit FILE] [--help] "
                                      "[--version] [FILE]\n");
    }
}

}  // namespace
