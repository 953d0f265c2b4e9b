// The ranking's statements: a run submitted, claimed by a worker, given its
// verdict, and read back for the board, the run's status and the pages.
// Every value goes to the database as a parameter.
#pragma once

#include <algorithm>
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
    std::string status;  // "pending", "accepted" or "refused"; "" when its ticket carried another run meanwhile
};

// What a submission names besides its bytes.
struct Submission {
    std::string key_hash;  // the player's
    std::string address;
    std::string game_version;
    std::string refused_reason;  // set: stored already refused (a game version this server does not have)
    std::string ticket;          // raw id of the run's ticket ("" for none)
};

// Stores a run (once: the same bytes again only read its status). A run
// with a ticket is dated by the ticket's issue; when the ticket meanwhile
// carried another pending or accepted run, nothing is stored and the status
// is "". Committed before it returns.
Submitted submit(db::Connection& connection, const std::string& replay, const Submission& submission);

// ------------------------------------------------------------- run tickets

struct Ticket {
    std::string id;    // raw TICKET_ID_BYTES
    std::string seed;  // raw TICKET_SEED_BYTES
    std::int64_t issued_at = 0;
};
// A new ticket for the player whose key hashes to `key_hash` (made at its
// first ticket), its id and seed from the system's entropy. Committed.
// False, nothing issued, when the player holds MOST_OPEN_TICKETS valid
// tickets that carry no run; `wait` is then the seconds until the oldest
// of them runs out.
bool issue_ticket(db::Connection& connection, const std::string& key_hash, const std::string& address,
                  Ticket* drawn_ticket, int* wait);

struct TicketLook {
    bool found = false;
    std::string key_hash;  // of the player it was issued to
    std::string seed;
    std::int64_t issued_at = 0;
    std::int64_t age = 0;  // seconds since its issue, by the database's clock
    std::string run;       // raw id of the pending or accepted run it carries ("" when none)
    std::string run_status;
    bool run_hidden = false;  // the run it carries was hidden by review
};
TicketLook look_up_ticket(db::Connection& connection, const std::string& ticket);

// What a verification costs a frame before it is measured: a little more
// than the verifier's own rate (bench/ranking.sh: about 1.8 us a frame of a
// run standing idle), so that a run is not counted for less than it will
// take. The service charges it to each address's and key's budget.
constexpr double ESTIMATED_CPU_MS_PER_FRAME = 0.0025;
// The fewest bytes a frame takes on the unpacked tape (10.4 on a screen
// standing still, 15 to 19 in play): a tape of N bytes holds at most N / 8
// frames, whatever its header says.
constexpr double FEWEST_TAPE_BYTES_PER_FRAME = 8;
// The verification CPU time a run is expected to take, in ms: for the
// frames its header claims, or as many as its tape can hold when that is
// more (a header may lie), at most the longest run the board takes and one,
// since a worker plays no further.
inline double verification_cost_ms(double header_frames, double tape_bytes, double most_frames) {
    const double frames = std::min(std::max(header_frames, tape_bytes / FEWEST_TAPE_BYTES_PER_FRAME), most_frames + 1);
    return frames * ESTIMATED_CPU_MS_PER_FRAME;
}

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
    double cpu_ms = 0;  // what the verification cost
    // How the run was played (verify.h's PlayNumbers) and what of it is
    // beyond honest play (review.h), for the review of the board.
    double shots_per_1000_frames = 0, median_reaction_ms = 0, fastest_reaction_ms = 0;
    double pointer_per_frame = 0, clock_ms_per_frame = 0;
    int quick_falls = 0;
    std::string flags;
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
    std::string review;  // "awaiting", "approved" or "hidden"
    std::string review_reason;
    int score = 0, stages = 0, frames = 0;
    std::string name;    // Shift-JIS
    std::string player;  // tag
    std::int64_t played_at = 0;
    long long rank = 0, of = 0;  // accepted runs only
};
bool find_run(db::Connection& connection, const std::string& id, RunView* run);

// The stored replay of run `id`; false when there is none.
bool find_replay(db::Connection& connection, const std::string& id, std::string* replay);

// Where a player's row stands on the board: the higher score first, of
// two equal scores the run accepted first (accepted_order is unique; the
// player only makes the key whole).
struct BoardKey {
    int score = 0;
    long long accepted_order = 0;
    long long player = 0;  // players.id
};
// True when `a` stands above `b`.
inline bool above(const BoardKey& a, const BoardKey& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.accepted_order != b.accepted_order) return a.accepted_order < b.accepted_order;
    return a.player < b.player;
}
inline bool operator==(const BoardKey& a, const BoardKey& b) {
    return a.score == b.score && a.accepted_order == b.accepted_order && a.player == b.player;
}

struct BoardRow {
    long long place = 0;  // 0: not on the board (a player's run other than their best)
    std::string name;     // Shift-JIS, "" for ななしさん
    int score = 0, stages = 0;
    std::int64_t played_at = 0;
    std::string run;            // hex
    std::string player;         // tag
    std::string review;         // "awaiting" or "approved" ("hidden" runs are on no board)
    std::string review_reason;  // a hidden run's: why
    bool before_tickets = false;
};
struct Board {
    long long total = 0;    // players on the board
    long long version = 0;  // changes with every change of what the board shows
    std::vector<BoardRow> rows;
};
// Each player's best accepted run, best first, ties to the run accepted
// first. The database walks `offset` rows of the board's index to find
// them: the front reads deep pages through board_rows instead.
Board board(db::Connection& connection, int limit, long long offset);

// The board's version now (see Board::version): one row read.
long long board_version(db::Connection& connection);

// ------------------------------------------------------- the board's order
// A front keeps the whole board's order in memory (see board_cache.h): read
// whole once, then patched with what changed, which the database logs with
// each change of the board (migration 3).

// The whole order, best first, and the version it is at (one snapshot).
long long board_order(db::Connection& connection, std::vector<BoardKey>* keys);

// The database keeps what changed for this many versions of the board: a
// front further behind reads the whole order again.
constexpr long long CHANGES_KEPT = 10000;

struct BoardChange {
    long long version = 0;
    bool reset = false;  // the board was emptied: read the whole order again
    bool came = false;   // `key` came onto the board (else it left it)
    BoardKey key;
};
// What changed after version `since`, oldest first (within one version the
// keys that left before those that came), and the version it brings the
// order to. False when the changes are no longer all kept, or more than
// `most` of them (reading the whole order is then the shorter way).
bool board_changes(db::Connection& connection, long long since, int most, std::vector<BoardChange>* changes,
                   long long* version);

// The board rows of the players of `keys`, in that order, their places
// counted from `first_place`, with the board's total and version; in one
// snapshot; in `found` the key of each row. The caller checks the version
// is the one its keys are at: at another, a key may have moved or left (its
// row is then missing, or its key in `found` differs from the one asked).
Board board_rows(db::Connection& connection, const std::vector<BoardKey>& keys, long long first_place,
                 std::vector<BoardKey>* found);

struct PlayerView {
    std::string tag;
    std::string name;  // Shift-JIS, "" for ななしさん
    bool on_board = false;
    BoardKey key;                // the player's row on the board, when on_board
    std::string board_run;       // hex, the run of that row
    long long place = 0;         // on the board, 0 when none of the player's runs was accepted
    std::vector<BoardRow> runs;  // accepted runs, best first (place: see place_runs)
    // Runs hidden by review, best first, each with its review_reason.
    std::vector<BoardRow> hidden;
};
// The players whose tag is `tag` (nearly always one), and in `version` the
// board's version their keys were read at. Their places are left 0: the
// front finds them in its order (place_runs).
std::vector<PlayerView> find_players(db::Connection& connection, const std::string& tag, int limit, long long* version);

// Gives `player` its world place (0: not on the board) and each of its runs
// its place on the board: the one run that stands there gets the player's
// place; the player's other runs are not on the board (it holds each
// player's best run only) and get 0, shown as no place.
void place_runs(PlayerView* player, long long place);

}  // namespace runs
