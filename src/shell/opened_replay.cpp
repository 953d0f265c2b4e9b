// A recorded run played again through the whole game (see opened_replay.h).
#include "shell/opened_replay.h"

#include <string>

#include "game/run_tape.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "shell/game.h"

int play_opened_replay(const std::string& start, platform::ReplayOutcome* outcome, std::string* damaged) {
    // No window (no display, another copy running): as the game ends then.
    if (start_up_replay() != 0) return platform::EXIT_START_FAILED;
    if (!restore_state_image(start)) {
        *damaged = "a damaged replay (its start state)";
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
