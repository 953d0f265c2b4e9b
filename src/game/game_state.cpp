/*
 * Gives the one shared game record its storage.
 */
#include "game/game_state.h"

// Static storage, so zeroed before any dynamic initialiser runs.
GameState game{};
