// Every run recorded, and replays watched and verified (see replays.h).
#include "shell/replays.h"

#include <cstdio>
#include <string>

#include "game/game_state.h"
#include "game/run_tape.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {

// The replay runs from where the S key left the tutorial to its end. 0 with
// the outcome, or the exit status when it could not be played.
int play_replay(const char* path, int how, platform::ReplayOutcome* outcome) {
    std::string start;
    const int opened = platform::open_replay(path, how, &start);
    if (opened != 0) return opened;
    // No window (no display, another copy running): as the game ends then.
    if (start_up_replay() != 0) return platform::EXIT_START_FAILED;
    if (!restore_state_image(start)) {
        std::fprintf(stderr, "Varnholt: %s is a damaged replay (its start state)\n", path);
        platform::end();
        return platform::EXIT_NOT_A_REPLAY;
    }
    platform::begin_replay();
    enter_run();  // as the S key does
    if (finish_frame_loop_pass()) {
        while (run_frame_loop_pass()) {
        }
    }
    end_run_tape();
    *outcome = platform::replay_outcome();
    platform::end();
    return 0;
}

bool reproduced(const platform::ReplayOutcome& outcome) {
    return outcome.departed == 0 && outcome.score == outcome.recorded_score &&
           outcome.stages == outcome.recorded_stages;
}

}  // namespace

int watch_replay(const char* path) {
    platform::ReplayOutcome outcome{};
    const int status = play_replay(path, platform::REPLAY_WATCH, &outcome);
    if (status != 0) return status;
    if (outcome.left == 0 && !reproduced(outcome)) {
        std::fprintf(stderr, "Varnholt: the replay departed from the game at frame %d\n", outcome.departed_frame);
        return platform::EXIT_DEPARTED;
    }
    return 0;
}

int verify_replay(const char* path) {
    platform::ReplayOutcome outcome{};
    const int status = play_replay(path, platform::REPLAY_VERIFY, &outcome);
    if (status != 0) return status;
    const bool ok = reproduced(outcome);
    std::printf("%s: frames %d, score %d, stages %d, ", path, outcome.frames, outcome.score, outcome.stages);
    if (ok) {
        std::printf("ok\n");
    } else if (outcome.departed != 0) {
        std::printf("departed at frame %d\n", outcome.departed_frame);
    } else {
        std::printf("departed: recorded score %d, stages %d\n", outcome.recorded_score, outcome.recorded_stages);
    }
    return ok ? platform::EXIT_OK : platform::EXIT_DEPARTED;
}
