// Replays watched and verified. Every run is recorded as it is played
// (game/run_tape.h); these play a recorded one again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.h"

#include "platform/platform.h"

// `varnholt --replay FILE`: plays the run in the window as it was; live
// input does not steer it. Space pauses, Right or F plays at four times the
// speed, Esc leaves. Writes nothing. The exit status (platform/exit_status.h):
// 0 when played to its end or left, 1 when the replay departed from the game,
// 2 when the file is not a replay, and -1 (255) when the window could not be
// opened, as the game's own start ends.
int watch_replay(const char* path);

// `varnholt --verify FILE`: plays the run with no window and no sound as
// fast as the machine allows and prints "FILE: " and the verdict's line
// (shell/verify.h). The exit status is the verdict's: 0 eligible, 4 played
// back but not eligible, 1 departed, 2 not a replay (or not readable).
// Writes no file.
int verify_replay(const char* path);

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

// Plays the replay opened (platform::open_replay*) from `start`, its start
// state, to its end, then ends the platform. 0 with the outcome; -1 (status
// 255, as the game's own failed start) when the window could not be opened;
// 2 when the start state is not one the game
// makes (`damaged` then says so).
int play_opened_replay(const std::string& start, platform::ReplayOutcome* outcome, std::string* damaged,
                       PlayWatch* watch = nullptr);

// --submit: sends the replay at `path` to the world ranking's server named
// in the settings and prints its verdict on stdout: "accepted: world rank R
// of N" (status 0) or "refused: <reason>" (status 4). A file that cannot be
// read ends with status 2, no verdict (no server set, none that answers, no
// verdict in time) with status 5; each says one line on stderr.
constexpr int SUBMIT_NOT_READ = 2;
constexpr int SUBMIT_REFUSED = 4;
constexpr int SUBMIT_NO_VERDICT = 5;
int submit_replay_file(const char* path);
