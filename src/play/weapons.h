// The three weapons: firing, reloading, the shared reload lock-out and the
// weapon change by the wheel.
//
// A run starts with every magazine full and RELOADS_PER_RUN reloads for each
// of weapons 2 and 3: reset_run() (transitions.h) gives them at start-up and
// in enter_title, a reload fills the magazine back to MAGAZINE_SIZE, and the
// check of a replay's start (fair_start.h) holds a run's first state to both.
#pragma once

#include "game/game_state.h"
#include "platform/platform.h"

constexpr int RELOAD_LOCKOUT_MS = platform::RELOAD_LOCKOUT_MS;  // ms after any reload in which nothing fires
constexpr int AUTOFIRE_PERIOD = 7;                              // counted frames per bullet of weapon 3
constexpr int MAGAZINE_SIZE[WEAPONS] = {6, 12, 25};             // full magazines of weapons 1, 2, 3
constexpr int RELOADS_PER_RUN = 10;                             // reloads of weapons 2 and 3 at the start of a run
constexpr int RELOADS_W2 = 0;                                   // index into reloads_left: weapon 2
constexpr int RELOADS_W3 = 1;                                   // index into reloads_left: weapon 3

// Once per play frame, after the side panel and before the weapon bar.
void update_weapons();
