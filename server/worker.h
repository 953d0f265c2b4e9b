// Workers: processes that take pending runs from the database, play each
// with the game's own rules and store the verdict. Any number of them, on
// any machine that reaches the database.
//
// Each worker is a supervisor and one verifying process under it. A replay
// that crashes the verifying process, or takes more CPU time than
// --verify-cpu-ms, ends that process only: the supervisor hands its run back
// and starts a new one, and the run is tried again, at most three times in
// all (then refused).
#pragma once

#include <sys/types.h>

#include "config.h"

// Runs one worker until SIGINT or SIGTERM; returns the exit status.
int run_worker(const RankingConfig& config);

// Starts `count` workers as child processes of the caller; their process
// ids go to `pids` (stop them with SIGTERM and wait for them). They end with
// the caller however it ends (a SIGKILL too), after the verification in hand.
// Call it from the thread that lasts as long as the process (main's).
void start_workers(const RankingConfig& config, int count, pid_t* pids);
