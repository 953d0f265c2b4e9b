// What the game's world ranking client and the ranking's service say to each
// other over HTTP: the paths, the player's header, the largest replay taken
// and the words a run's status is given in. Both sides include this header,
// and nothing else of each other.
#pragma once

#include <cstddef>

namespace protocol {

// POST a replay's bytes here; GET RUNS_PATH + "/" + the run's id for its
// status (the id: 64 lowercase hex digits).
constexpr const char* RUNS_PATH = "/api/v1/runs";
// GET: the board of every player's best run.
constexpr const char* BOARD_PATH = "/api/v1/board";

// The header that names the player: their key, 32 lowercase hex digits.
constexpr const char* PLAYER_HEADER = "X-Varnholt-Player";
constexpr std::size_t PLAYER_KEY_DIGITS = 32;

// The largest replay the service takes; a longer body is refused with 413,
// and the game never sends one.
constexpr std::size_t MAX_REPLAY_BYTES = 65536;

// A run's status, as the service gives it.
constexpr const char* STATUS_PENDING = "pending";    // queued or being verified
constexpr const char* STATUS_ACCEPTED = "accepted";  // on the board, with its place
constexpr const char* STATUS_REFUSED = "refused";    // with the service's reason

}  // namespace protocol
