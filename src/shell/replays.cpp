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
#include "shell/verify.h"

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

int watch_replay(const char* path) {
    std::string start;
    const int opened = platform::open_replay(path, platform::REPLAY_WATCH, &start);
    if (opened != 0) return opened;
    platform::ReplayOutcome outcome{};
    std::string damaged;
    const int status = play_opened_replay(start, &outcome, &damaged);
    // play_opened_replay fills `damaged` for a start state that does not restore.
    // cppcheck-suppress knownConditionTrueFalse
    if (!damaged.empty())
        std::fprintf(stderr, "Varnholt: %s is %s\n", platform::shown_path(path).c_str(), damaged.c_str());
    if (status != 0) return status;
    const bool reproduced =
        outcome.departed == 0 && outcome.score == outcome.recorded_score && outcome.stages == outcome.recorded_stages;
    if (outcome.left == 0 && !reproduced) {
        std::fprintf(stderr, "Varnholt: the replay departed from the game at frame %d\n", outcome.departed_frame);
        return platform::EXIT_DEPARTED;
    }
    return 0;
}

int verify_replay(const char* path) {
    std::string bytes;
    if (platform::read_replay_file(path, &bytes) != 0) return platform::EXIT_NOT_A_REPLAY;
    const Verdict verdict = verify_replay_bytes(bytes);
    std::printf("%s: %s\n", platform::shown_path(path).c_str(), verdict.line().c_str());
    return verdict.exit_status();
}

int submit_replay_file(const char* path) {
    const platform::WorldVerdict verdict = platform::submit_replay(path);
    switch (verdict.outcome) {
    case platform::WORLD_ACCEPTED: std::printf("accepted: world rank %ld of %ld\n", verdict.rank, verdict.of); return 0;
    case platform::WORLD_REFUSED: std::printf("refused: %s\n", verdict.reason.c_str()); return SUBMIT_REFUSED;
    case platform::WORLD_NOT_READ:
        std::fprintf(stderr, "Varnholt: %s\n", verdict.reason.c_str());
        return SUBMIT_NOT_READ;
    default: std::fprintf(stderr, "Varnholt: %s\n", verdict.reason.c_str()); return SUBMIT_NO_VERDICT;
    }
}
