// The HTTP service: submissions, the board, runs' status, replays and the
// pages (the API the game's --submit speaks is in the team's notes and the
// README). Runs until SIGINT or SIGTERM.
#pragma once

#include "config.h"

// Serves on config.listen; returns the exit status (0 stopped, 1 the address
// or the database could not be used).
int serve(const RankingConfig& config);
