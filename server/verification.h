// A run's verdict as the ranking stores it, from the game's own verifier.
#pragma once

#include <string>

#include "runs.h"

// Plays `replay` through the whole game (in this process), at most
// world_protocol::MAX_RUN_FRAMES of it, and turns the verdict into the
// stored outcome: accepted only when the replay played back to what it says
// and the run is eligible; with the numbers of its play and their flags.
runs::Outcome verify_run(const std::string& replay);
