// The world ranking, the game's side: a server that plays every replay sent
// to it and puts the scores that hold on one board for the whole world.
//
// Nothing leaves the machine unless the player names a server in the
// settings ([world] server = URL). Then:
//   - `varnholt --submit FILE` sends one replay and waits for its verdict
//     (submit_replay below, through platform::submit_replay);
//   - every replay the game saves of a run that scored is sent in the
//     background by a thread of its own (start_sending): the frame never
//     waits for the network and nothing of it goes on the run's tape. A
//     replay is first copied into the outbox ("outbox" in the replays
//     folder) and leaves it once the server has taken it; what could not be
//     sent waits there and goes at the next start. A failure costs one line
//     on stderr. Only the outbox's regular files named *.replay are sent,
//     never what a link points to; one that is no replay, is larger than
//     the server takes, or that the server refused is moved once to
//     "refused" in the outbox, with one line.
//
// The player is known to the server by a key: 128 random bits made at the
// first submission (or the first run ticket fetched) and kept in $XDG_DATA_HOME/varnholt/player.key (mode
// 0600). It is a secret: never printed, and sent only in its own header to
// the server the settings name, never to a server that redirects elsewhere.
//
// The server's address is outside input: only http:// and https:// are
// spoken, it is never handed to a shell and no file name is made from it.
// Its answers are outside input too: read without a tree and no deeper
// than a few levels, a rank only when the board can have it, and its words
// shown only through shown().
//
// The game's own (the SDL backend starts the sender; the verifier and the
// ranking's service never link it); libcurl does the HTTP (world_http.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/run_ticket.h"

#include "world/protocol.h"

namespace world {

constexpr int PLAYER_KEY_DIGITS = 32;                                    // lowercase hex digits: 128 bits
constexpr std::size_t MAX_RUN_BYTES = world_protocol::MAX_REPLAY_BYTES;  // the largest replay the server takes
constexpr std::size_t MAX_SERVER_URL = 2048;                             // a longer address is no server's
constexpr int VERDICT_WAIT_MS = 120000;                                  // --submit waits this long for a verdict
constexpr const char* OUTBOX_FOLDER = "outbox";                          // in the replays folder
constexpr const char* REFUSED_FOLDER = "refused";                        // in the outbox: what it will never send
constexpr int MAX_SENT_PER_PASS = 64;         // outbox replays read in one pass; the rest wait
constexpr std::size_t MAX_SHOWN_BYTES = 300;  // of a server's words, as shown

// ------------------------------------------------------------ the address
// Why `url` cannot name a world ranking server ("" when it can): not
// http:// or https://, no host, a query or fragment, blanks or control
// bytes, longer than MAX_SERVER_URL.
std::string server_problem(const std::string& url);

// The server that served the game's page, which is the world ranking's
// server too (the browser; "" where the game is no page).
std::string page_server();

// The server's words (or a name from the outbox) as they may be shown on a
// terminal: every control character (C0, DEL, C1), line separator and
// direction mark, and every byte that is no UTF-8, becomes '?' (an answer
// must not steer the terminal nor turn the line around), cut at a whole
// character to at most MAX_SHOWN_BYTES.
std::string shown(const std::string& words);

// ------------------------------------------------------------- the player
// The player key's path (places::player_key_file: on Linux
// $XDG_DATA_HOME/varnholt/player.key or ~/.local/share/varnholt/player.key);
// "" when there is no place for it.
std::string player_key_path();

// The player's key from the file at `path`, made there first when the file
// is missing (with every missing folder, mode 0700; the file 0600, never
// replacing one that another copy of the game made meanwhile). False with
// the reason in `problem` when there is no key to send: the file is
// damaged (it is then left as it is, since it may be the player's only
// copy of the key), unreadable, or cannot be made. `problem` names the
// file, never the key.
bool player_key(const std::string& path, std::string* key, std::string* problem);

// ------------------------------------------------------------ one replay
// What the server answered to one replay sent.
struct Sent {
    enum class Outcome {
        TAKEN,        // committed: `id` names the run, `status` where it stands
        REFUSED,      // never to be taken: not a replay, too large (`reason`)
        BUSY,         // try again after `retry_after` seconds (rate limit, database away)
        UNREACHABLE,  // no answer, or an answer that is not the server's (`reason`)
    };
    Outcome outcome = Outcome::UNREACHABLE;
    std::string id;      // TAKEN: 64 hex digits
    std::string status;  // TAKEN: "pending", "accepted" or "refused"
    std::string reason;
    int retry_after = 0;
};

// Sends the replay `bytes` to the server at `server` as the player `key`.
// `cancel`, when given and set meanwhile, cuts the sending short.
Sent send_run(const std::string& server, const std::string& key, const std::string& bytes,
              const std::atomic<bool>* cancel = nullptr);

// A run's verdict as the server holds it now.
struct Verdict {
    enum class Outcome {
        PENDING,
        ACCEPTED,
        REFUSED,
        UNKNOWN,  // no answer now (`reason`)
        FOREIGN,  // an answer the world ranking never gives (a rank no board has): not asked again
    };
    Outcome outcome = Outcome::UNKNOWN;
    std::string reason;  // REFUSED: the server's reason; otherwise why no verdict
    long rank = 0;       // ACCEPTED: the place on the board of best runs per player, 1 to `of`
    long of = 0;         //           and how many players it has, at most 2^31 - 1
};

Verdict run_verdict(const std::string& server, const std::string& id);

// Sends `bytes` and asks for the verdict until there is one or `wait_ms`
// has passed, waiting out a busy server within that time. A run still
// pending at the end, or a FOREIGN answer, is UNKNOWN, with the run's id in
// the reason.
Verdict submit_run(const std::string& server, const std::string& key, const std::string& bytes, int wait_ms);

// ------------------------------------------------------------ run tickets
// With a server set, the sender's thread (below) keeps TICKETS_KEPT unused
// run tickets (world_protocol.h) in the tickets file beside the player key,
// mode 0600, one a line: "ID SEED EXPIRES" (32 hex digits, 32 hex digits,
// seconds since 1970 UTC by this machine's clock, its validity counted from
// its arrival). It hands them to the S key (run_ticket.h), drops the ones
// taken and the ones run out, and fetches more, never in a frame's path and
// never on a tape. Without a ticket at hand (no server, none reached) a run
// is seeded from the system as ever. A ticket not fetched costs no line:
// the run only goes without one.
constexpr int TICKETS_KEPT = 3;
constexpr const char* TICKETS_FILE = "tickets";

// The tickets file's path, beside the player key's; "" when there is none.
std::string tickets_path();

// The tickets in `text` (the file's) not run out at `now`, at most
// TICKETS_KEPT of them; a line that is no ticket is skipped.
std::vector<run_ticket::Ticket> read_tickets(const std::string& text, std::int64_t now);
// The file's text for `tickets`.
std::string tickets_text(const std::vector<run_ticket::Ticket>& tickets);

// Asks the server at `server` for a ticket as the player `key`; its
// validity counted from `now`. False with the reason when none came.
bool fetch_ticket(const std::string& server, const std::string& key, std::int64_t now, run_ticket::Ticket* ticket,
                  std::string* problem, const std::atomic<bool>* cancel = nullptr);

// Brings the tickets file at `path` to TICKETS_KEPT tickets: drops the ones
// taken (run_ticket::taken) and run out, fetches the rest from `server`
// while it gives them, writes the file when it changed and hands what it
// holds to run_ticket::hold. The sender's thread calls it.
void keep_tickets(const std::string& server, const std::string& path, const std::atomic<bool>* cancel);

// The S key took a ticket: wakes the sender's thread to drop it from the
// file and fetch another. Only a flag and a wake-up: safe in a frame.
void ticket_taken();

// ------------------------------------------------- sending in the background
// Starts the sender: the replays waiting in `outbox` go first; from now on
// send_saved_replay() hands it every replay saved. `server` must have no
// server_problem(). Called once the game's window is open, for a game
// played live (never while a replay is watched or verified).
void start_sending(const std::string& server, const std::string& outbox);

// A replay was saved as `name` (a plain file name from the replays folder).
// With a sender started and `score` above 0, it is queued for the outbox
// and the server; this never waits for a file or the network. After
// stop_sending() it goes straight into the outbox. Otherwise nothing.
// Safe to call from any thread.
void send_saved_replay(const std::string& name, const std::string& bytes, int score);

// Stops the sender at the game's end: the replays queued are put in the
// outbox, a sending under way is cut short (its replay stays in the outbox
// for the next start), and the thread is joined.
void stop_sending();

}  // namespace world
