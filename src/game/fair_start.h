// A fair start: the state a replay's run begins from is one the game makes
// at the S key, so a run cannot begin with points, lives or magazines the
// rules never give, or from the middle of a stage.
#pragma once

#include <string>

#include "game/game_state.h"

// Why `start` (the game's state as the S key began the run) is not one the
// game makes there, or "" when it is. `ranking_text` is the ranking file's
// text that the replay says stood then.
std::string unfair_start(const GameState& start, const std::string& ranking_text);
