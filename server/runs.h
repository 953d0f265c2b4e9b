// The ranking's statements: a run submitted, claimed by a worker, given its
// verdict, and read back for the board, the run's status and the pages.
// Every value goes to the database as a parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database.h"

namespace runs {

// A worker gives up a run after this many tries that ended its process.
constexpr int MAX_TRIES = 3;

// ---------------------------------------------------------------- submitting

struct Submitted {
    std::string id;      // hex SHA-256 of the replay
    std::string status;  // "pending", "accepted" or "refused"
};

// Stores a run (once: the same bytes again only read its status) for the
// player whose key hashes to `key_hash`. A run with `refused_reason` set is
// stored already refused (a game version this server does not have).
// Committed before it returns.
Submitted submit(db::Connection& connection, const std::string& key_hash, const std::string& replay,
                 const std::string& address, const std::string& game_version, const std::string& refused_reason);

// ---------------------------------------------------------------- verifying

struct Claim {
    std::string id;  // raw 32 bytes
    int tries = 0;   // this one included
    std::string replay;
};

// Takes the oldest pending run nobody holds (or whose holder's lease ran
// out) for `worker`, for `lease_seconds`. False when there is none.
bool claim(db::Connection& connection, const std::string& worker, int lease_seconds, Claim* claim);

// Refuses the pending runs whose MAX_TRIES tries all ended their worker.
// Returns how many.
int refuse_exhausted(db::Connection& connection);

struct Outcome {
    bool accepted = false;
    std::string reason;  // why refused
    int score = 0, stages = 0, frames = 0;
    std::string name;  // Shift-JIS
    std::int64_t played_at = 0;
};

// Stores the verdict of `claim` and, when accepted, puts the run on the
// board if it is the player's best. False when the claim is no longer this
// worker's (its lease ran out and another took the run): nothing is stored.
bool record_verdict(db::Connection& connection, const Claim& claim, const std::string& worker, const Outcome& outcome);

// Hands back at once the runs `worker` held (its process ended).
void release(db::Connection& connection, const std::string& worker);

// ---------------------------------------------------------------- reading

// The name shown for a run: its own, else its player's latest, else "" (the
// caller shows ななしさん).
struct RunView {
    std::string id;  // hex
    std::string status, reason;
    int score = 0, stages = 0, frames = 0;
    std::string name;    // Shift-JIS
    std::string player;  // tag
    std::int64_t played_at = 0;
    long long rank = 0, of = 0;  // accepted runs only
};
bool find_run(db::Connection& connection, const std::string& id, RunView* run);

// The stored replay of run `id`; false when there is none.
bool find_replay(db::Connection& connection, const std::string& id, std::string* replay);

struct BoardRow {
    long long place = 0;
    std::string name;  // Shift-JIS, "" for ななしさん
    int score = 0, stages = 0;
    std::int64_t played_at = 0;
    std::string run;     // hex
    std::string player;  // tag
};
struct Board {
    long long total = 0;    // players on the board
    long long version = 0;  // changes with every change of what the board shows
    std::vector<BoardRow> rows;
};
// Each player's best accepted run, best first, ties to the run accepted first.
Board board(db::Connection& connection, int limit, long long offset);

// The board's version now (see Board::version): one row read.
long long board_version(db::Connection& connection);

struct PlayerView {
    std::string tag;
    std::string name;            // Shift-JIS, "" for ななしさん
    long long place = 0;         // on the board, 0 when none of the player's runs was accepted
    std::vector<BoardRow> runs;  // accepted runs, best first (place: their rank on the board)
};
// The players whose tag is `tag` (nearly always one).
std::vector<PlayerView> find_players(db::Connection& connection, const std::string& tag, int limit);

}  // namespace runs
