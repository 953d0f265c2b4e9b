// A replay opened (platform::open_replay*) played through the whole game:
// the one way a recorded run is played again, for watching it in the window
// (replays.h) and for the verifier (verify.h) alike.
#pragma once

#include <string>

#include "platform/platform.h"

// Plays the replay opened from `start`, its start state, to its end, then
// ends the platform. 0 with the outcome; -1 (status 255, as the game's own
// failed start) when the window could not be opened; 2 when the start state
// is not one the game makes (`damaged` then says so).
int play_opened_replay(const std::string& start, platform::ReplayOutcome* outcome, std::string* damaged);
