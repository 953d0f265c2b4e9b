// The HTTP service: submissions, the board, runs' status, replays and the
// pages. The API the game's client speaks has its paths, header and limit in
// src/world/protocol.h, and is described in the manual page
// (varnholt-ranking.8) and the README. Runs until SIGINT or SIGTERM.
#pragma once

#include "config.h"

// Serves on config.listen, with config.workers workers beside it (stopped
// with it); returns the exit status (0 stopped, 1 the address or the
// database could not be used, 2 a listen address that is none).
int serve(const RankingConfig& config);
