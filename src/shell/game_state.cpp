/*
 * Holds the one GameState object that the shell and game code share.
 */
#include "shell/game_state.h"

GameState game{};
