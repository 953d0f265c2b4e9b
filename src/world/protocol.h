// What the game's world ranking client and the ranking's service say to each
// other over HTTP: the paths, the player's header, the largest replay taken,
// the words a run's status is given in, the shape of a run ticket and the
// words of the refusals. Both sides include this header, and nothing else of
// each other.
//
// A run ticket is a seed the server draws from its system's entropy for one
// player key: POST TICKETS_PATH with the key in PLAYER_HEADER answers 201 and
//   {"ticket": 32 hex digits, "seed": 32 hex digits,
//    "issued_at": seconds since 1970 UTC, "expires_at": the same + TICKET_VALID_SECONDS}
// The run the S key begins with a ticket seeds R(n)'s generator with
// chance::seeded(first 8 bytes of the seed, last 8 bytes), each read
// little-endian (chance::ticket_generator), and its replay's header names the
// ticket (replay format 3). The board takes a run only with a ticket of its
// own key that carried no other run, sent within the ticket's validity; a run
// refused for its ticket is answered 403 with {"error": reason, "status":
// "refused", "reason": reason} and nothing is stored. The same replay sent
// again by its own player, once on the board, is answered 409 with
// {"error": RUN_ALREADY_ON_BOARD, "id": ...}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace world_protocol {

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

constexpr const char* TICKETS_PATH = "/api/v1/tickets";

constexpr std::size_t TICKET_ID_BYTES = 16;    // 32 hex digits in the header and the answers
constexpr std::size_t TICKET_SEED_BYTES = 16;  // the generator's two seeding words
// A ticket begins a run within this time of its issue...
constexpr std::int64_t TICKET_VALID_SECONDS = std::int64_t{24} * 60 * 60;
// ...and the run reaches the server within this much more: the longest
// run the board takes (MAX_RUN_FRAMES) and some time to send it.
constexpr std::int64_t TICKET_SEND_GRACE_SECONDS = std::int64_t{60} * 60;

// A player holds at most this many valid tickets that carry no run: the game
// keeps three, and two more may be lost on the way. Past it, 429 with
// Retry-After. (So no player can draw many seeds and keep the best.)
constexpr int MOST_OPEN_TICKETS = 5;

// The reasons of a run refused for its ticket, word for word.
constexpr const char* NO_TICKET = "no ticket";
constexpr const char* TICKET_OF_ANOTHER_PLAYER = "ticket of another player";
constexpr const char* TICKET_ALREADY_USED = "ticket already used";
constexpr const char* TICKET_EXPIRED = "ticket expired";
constexpr const char* NOT_THE_TICKETS_SEED = "not the ticket's seed";
constexpr const char* RUN_ALREADY_ON_BOARD = "the run is already on the board";
// The reason of a run the board took before it asked for tickets.
constexpr const char* ACCEPTED_BEFORE_TICKETS = "accepted before tickets";

// The longest run the board takes, in frames: three stages of STAGE_SECONDS
// at 60 frames a second, and for each of the screens around them (title,
// tutorial, three stage intros, two stage clears, game over or the last
// clear, the name's entry, the board) a generous minute of standing still:
// none of them needs more than a few seconds. The golden three-stage run has
// 6,171 frames; this is 6.7 times that. A longer run is refused before a
// worker plays it to its end.
constexpr int RUN_STAGES = 3;
constexpr int STAGE_PLAY_FRAMES = 30 * 60;
constexpr int SCREENS_OF_A_RUN = 10;
constexpr int SCREEN_IDLE_FRAMES = 60 * 60;
constexpr std::uint32_t MAX_RUN_FRAMES =
    RUN_STAGES * STAGE_PLAY_FRAMES + SCREENS_OF_A_RUN * SCREEN_IDLE_FRAMES;  // 41,400
// The reason of a longer run.
inline std::string run_too_long_reason() {
    return "not eligible: longer than " + std::to_string(MAX_RUN_FRAMES) + " frames";
}

}  // namespace world_protocol
