// A recorded run played again through the whole game (see opened_replay.h).
#include "shell/opened_replay.h"

#include <string>

#include "game/game_state.h"
#include "game/run_tape.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {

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
