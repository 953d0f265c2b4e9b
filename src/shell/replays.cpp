// Every run recorded, and replays watched and verified (see replays.h).
#include "shell/replays.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "game/game_state.h"
#include "game/run_tape.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/verify.h"

namespace {

// When the file at `path` was last written, seconds since 1970 UTC (now when
// that cannot be read).
std::int64_t file_written_at(const char* path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (error) return now;
    const auto age =
        std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - written);
    return now - static_cast<std::int64_t>(age.count());
}

// One frame of the game watched: the bullets it fired, and the enemies that
// appeared or fell under a shot.
void watch_frame(PlayWatch* watch) {
    int fired = 0;
    for (int w = 0; w < WEAPONS; ++w) {
        if (game.ammo[w] < watch->ammo[w]) fired += watch->ammo[w] - game.ammo[w];
        watch->ammo[w] = game.ammo[w];
    }
    watch->shots += fired;
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        const Target& target = game.targets[slot];
        const bool enemy = target.hp > 0 && is_enemy(target.kind);
        if (enemy && watch->appeared[slot] < 0) watch->appeared[slot] = watch->frames;
        if (target.hp == 0 && watch->appeared[slot] >= 0) {
            if (fired > 0 && game.scene == SCENE_PLAY)
                watch->reactions.push_back(watch->frames - watch->appeared[slot]);
            watch->appeared[slot] = -1;
        }
    }
    ++watch->frames;
}

}  // namespace

int play_opened_replay(const std::string& start, platform::ReplayOutcome* outcome, std::string* damaged,
                       PlayWatch* watch) {
    // No window (no display, another copy running): as the game ends then.
    if (start_up_replay() != 0) return platform::EXIT_START_FAILED;
    if (!restore_state_image(start)) {
        *damaged = "a damaged replay (its start state)";
        platform::end();
        return platform::EXIT_NOT_A_REPLAY;
    }
    platform::begin_replay();
    enter_run();  // as the S key does
    if (watch != nullptr) {
        for (int& slot : watch->appeared) slot = -1;
        for (int w = 0; w < WEAPONS; ++w) watch->ammo[w] = game.ammo[w];
    }
    if (finish_frame_loop_pass()) {
        while (run_frame_loop_pass()) {
            if (watch == nullptr) continue;
            watch_frame(watch);
            if (watch->max_frames > 0 && watch->frames > watch->max_frames) {
                watch->cut = true;
                break;
            }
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
    if (!damaged.empty()) std::fprintf(stderr, "Varnholt: %s is %s\n", path, damaged.c_str());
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
    VerifyLimits limits;
    limits.written_at = file_written_at(path);
    const Verdict verdict = verify_replay_bytes(bytes, limits);
    std::printf("%s: %s\n", path, verdict.line().c_str());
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
