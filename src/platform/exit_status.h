// Every status the program ends with, and when: one table. The code ends
// with the names below, --help prints the rows, and a test holds the manual
// page (dist/varnholt.6) and the README's table to them, word for word.
//
// A new status is a name here and a row in EXIT_STATUSES (then the test
// prints the manual page's and the README's new text). Included by
// platform.h: the game, the backends and the tests all read it.
#pragma once

namespace platform {

// The game played live.
constexpr int EXIT_OK = 0;
constexpr int EXIT_RANKING_FILE = 1;   // the ranking file cannot be read or written
constexpr int EXIT_COMMAND_LINE = 2;   // a mistake on the command line
constexpr int EXIT_DISPLAY_LOST = 3;   // the X display broke under the game (Windows: the window or the session)
constexpr int EXIT_START_FAILED = -1;  // no display, or another copy running: 255 to the shell
// A replay watched (--replay) or verified (--verify).
constexpr int EXIT_DEPARTED = 1;           // the replay departed from the game
constexpr int EXIT_NOT_A_REPLAY = 2;       // the file is not a replay, or it is damaged
constexpr int EXIT_SUBMIT_NOT_READ = 2;    // --submit: the file cannot be read (nothing sent)
constexpr int EXIT_SUBMIT_REFUSED = 4;     // --submit: the world ranking refused the run
constexpr int EXIT_SUBMIT_NO_VERDICT = 5;  // --submit: no server set, none that answers, or no verdict in time
constexpr int EXIT_NOT_ELIGIBLE = 4;       // --verify: it plays back, but is not eligible for a shared ranking

// The OS a row speaks of: most hold on every one.
enum class ExitStatusOs { EVERY, LINUX, WINDOWS };

struct ExitStatusRow {
    int status;          // as main() returns it; -1 reaches the shell as 255
    const char* action;  // "" for the game itself, else the option whose status it is ("--verify")
    const char* when;    // one sentence, plain ASCII, no full stop
    ExitStatusOs os = ExitStatusOs::EVERY;
};

// The game's rows first, then each option's, in the order --help prints them.
constexpr ExitStatusRow EXIT_STATUSES[] = {
    {EXIT_OK, "", "the game ended with Esc or by closing its window; --help or --version"},
    {EXIT_RANKING_FILE, "", "the ranking file could not be read or written"},
    {EXIT_COMMAND_LINE, "", "a mistake on the command line (an unknown option, a missing argument)"},
    {EXIT_DISPLAY_LOST, "",
     "the X display broke under the game: another program destroyed its window, or the X server went away; the "
     "run's replay and the settings are still written",
     ExitStatusOs::LINUX},
    {EXIT_DISPLAY_LOST, "",
     "the window was lost, or the Windows session ended under the game; the run's replay and the settings are still "
     "written",
     ExitStatusOs::WINDOWS},
    {EXIT_START_FAILED, "",
     "the game could not start (nor a replay be watched): no display, a display that does not answer, or "
     "another copy running (also one that shares the ranking folder)"},
    {EXIT_OK, "--replay", "the replay was played to its end, or left with Esc"},
    {EXIT_DEPARTED, "--replay", "the replay departed from the game"},
    {EXIT_NOT_A_REPLAY, "--replay", "the file cannot be read, or is not a replay (or a damaged one)"},
    {EXIT_OK, "--verify", "the replay reproduced its run, and the run is eligible for a shared ranking"},
    {EXIT_NOT_ELIGIBLE, "--verify",
     "the replay reproduced its run, but the run is not eligible for a shared ranking (a format 1 replay, "
     "which taped its chance, or one recorded by another game version)"},
    {EXIT_DEPARTED, "--verify", "the replay departed from the game"},
    {EXIT_NOT_A_REPLAY, "--verify", "the file cannot be read, or is not a replay (or a damaged one)"},
    {EXIT_OK, "--submit", "the world ranking accepted the run"},
    {EXIT_SUBMIT_REFUSED, "--submit", "the world ranking refused the run"},
    {EXIT_SUBMIT_NOT_READ, "--submit", "the file cannot be read"},
    {EXIT_SUBMIT_NO_VERDICT, "--submit", "no verdict: no server set, none that answers, or no verdict in time"},
};

}  // namespace platform
