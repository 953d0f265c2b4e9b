// The review of the board: the numbers a worker keeps of every accepted
// run's play, the flags of what lies beyond honest play, and the operator's
// `varnholt-ranking review` commands with their trail.
//
// Nothing in a replay proves a person played it: a program that plays by
// the game's own rules, or a copy of the game slowed down, makes a replay
// that verifies. What the numbers can do is point at the runs a person
// should watch first; the operator approves them or hides them with a reason.
#pragma once

#include <string>

#include "config.h"
#include "runs.h"

namespace review {

// The bounds of honest play, measured on runs played by hand (the golden
// replays and tests/replays/honest_runs.sh; see docs/ranking-scale.md). A
// run beyond one is flagged for review, not refused.
constexpr double MOST_SHOTS_PER_1000_FRAMES = 250;   // autofire held through a whole run stays below
constexpr double QUICKEST_MEDIAN_REACTION_MS = 400;  // people aim and shoot in 500 ms and more
constexpr int FEWEST_ENEMIES_FOR_REACTION = 5;       // fewer shot down say nothing of a median
constexpr int MOST_QUICK_FALLS = 3;                  // enemies down within 200 ms: a lucky spray, not many
constexpr double MOST_POINTER_PER_FRAME = 120;       // pixels a frame, |dx| + |dy|, over a whole run
constexpr double SLOWEST_CLOCK_MS_PER_FRAME = 20;    // a game that keeps up steps 16.7 ms a frame
constexpr double FASTEST_CLOCK_MS_PER_FRAME = 15;

// The flags of an accepted run's numbers, comma-separated ("" when none):
// "shots", "reaction" (a quick median, or many quick falls), "pointer",
// "slow clock", "fast clock".
std::string flags_of(const runs::Outcome& outcome, int enemies_shot);

// `varnholt-ranking review ...` against the database in `config`; prints
// on stdout and returns the exit status (0 done, 1 the database or no such
// run, 2 a wrong command line).
int run_review(const RankingConfig& config);

}  // namespace review
