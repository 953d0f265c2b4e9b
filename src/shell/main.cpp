// Varnholt: a shooting gallery. The command line first (it may end the
// program before any window opens), then the game, or a replay of one.
#include <cstdio>

#include "platform/platform.h"
#include "shell/command_line.h"
#include "shell/game.h"
#include "shell/replays.h"
#include "shell/submit.h"

namespace {

// What the command line asks for, to its exit status.
int run(int argc, char** argv) {
    if (!platform::prepare_process(&argc, &argv)) return platform::EXIT_RANKING_FILE;
    const CommandLine line = read_command_line(argc, argv);
    std::fputs(line.to_stdout.c_str(), stdout);
    std::fputs(line.to_stderr.c_str(), stderr);
    if (!line.run) return line.status;
    platform::set_player_choices(line.fullscreen, line.muted);
    if (!line.verify_file.empty()) return verify_replay(line.verify_file.c_str());
    if (!line.submit_file.empty()) return submit_replay_file(line.submit_file.c_str());
    if (!line.replay_file.empty()) return watch_replay(line.replay_file.c_str());
    return run_game();
}

}  // namespace

int main(int argc, char** argv) { return platform::ending_with(run(argc, argv)); }
