// A replay opened (platform::open_replay*) played through the whole game:
// the one way a recorded run is played again, for watching it in the window
// (replays.h) and for the verifier (verify.h) alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"

// What the verifier watches while a replay plays (shell/verify.h): a bound
// on its length, and how the run was played, for a review of a world board.
struct PlayWatch {
    int max_frames = 0;  // the play stops at the first frame past this many (0: no bound)
    bool cut = false;    // it stopped there, before the tape's end
    int frames = 0;      // frames watched
    int shots = 0;       // bullets fired, of every weapon
    // Frames from an enemy's appearance to its fall under a shot, one entry
    // per enemy shot down.
    std::vector<int> reactions;
    // Per slot of the target table: the frame its enemy appeared (-1: none).
    int appeared[TARGET_SLOTS] = {};
    std::int32_t ammo[WEAPONS] = {};  // each magazine at the last frame watched
};

// Plays the replay opened from `start`, its start state, to its end, then
// ends the platform. 0 with the outcome; -1 (status 255, as the game's own
// failed start) when the window could not be opened; 2 when the start state
// is not one the game makes (`damaged` then says so).
// With `watch`, the play is watched frame by frame and stops past its bound.
int play_opened_replay(const std::string& start, platform::ReplayOutcome* outcome, std::string* damaged,
                       PlayWatch* watch = nullptr);
