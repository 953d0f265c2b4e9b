// The world ranking as the tests meet it: a PostgreSQL cluster of the test's
// own (a copy of one made once, on its own socket in the test's folder) and
// the real varnholt-ranking service on 127.0.0.1, started through
// tools/ranking-server.sh as `make ranking-server` starts them.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "replay/chance.h"

struct Answer {
    int status = 0;  // 0 when the connection failed
    std::string body;
    std::string retry_after;
};

class RankingServer {
public:
    RankingServer();
    ~RankingServer();
    RankingServer(const RankingServer&) = delete;
    RankingServer& operator=(const RankingServer&) = delete;

    // The cluster, then the service with `options` (`--workers 0` for none).
    void start(const std::vector<std::string>& options = {});
    void stop_service();
    void start_db();
    void stop_db(const char* mode);  // "fast" or "immediate"

    // A worker process (`varnholt-ranking worker`) of the test's own.
    pid_t start_worker(const std::vector<std::string>& options = {});

    Answer post_run(const std::string& body, const std::string& player_key);
    // POST /api/v1/tickets as `player_key` ("" sends no key).
    Answer post_ticket(const std::string& player_key);

    // The run in `replay` (any format 2 or 3 replay) named by a ticket of
    // `player_key` whose seed makes exactly the generator the run began
    // with: the ticket is stored straight into the database (as though the
    // service had drawn that seed), so that the golden runs, played long
    // before, can stand for runs played with a ticket. Each call makes a
    // new ticket, so each gives other bytes.
    std::string ticketed(const std::string& replay, const std::string& player_key);
    // As ticketed(), `count` times: as many runs of one play.
    std::vector<std::string> ticketed_copies(const std::string& replay, const std::string& player_key, int count);
    Answer get(const std::string& path);

    // A connection to the cluster, for looking at what the service stored:
    // as the role that owns the tables (database()). The service and the
    // workers connect as the role that may only use their rows
    // (service_database()).
    db::Connection& sql();
    std::string database() const;
    std::string service_database() const;
    std::string url() const { return url_; }
    std::string folder() const { return folder_; }

    // Waits (up to `seconds`) until no run is pending; false on time out.
    bool wait_until_verified(int seconds);
    long long count(const std::string& query);

private:
    std::string script(const std::string& arguments) const;

    std::string folder_;
    std::string url_;
    int port_ = 0;
    std::unique_ptr<db::Connection> sql_;
    std::vector<pid_t> workers_;
};

// `text` as one word of sh.
std::string shell_quoted(const std::string& text);

// Runs `command` in sh: its exit status, and what it printed on either
// stream in *out.
int run_shell(const std::string& command, std::string* out);

// A player key as the game makes one: 32 lowercase hex digits; `n` picks one.
std::string player_key(int n);

// The bytes of a file of the source tree (tests/replays/...).
std::string source_file(const std::string& path);

// The golden replays' paths, tests/replays/*.replay.
std::vector<std::string> golden_replays();

// The bytes of a replay no person would play: stage 1 lost without a shot,
// then `idle_frames` frames standing on the game over screen. Recorded by the
// real game (tests/replays/maker.cpp), so it verifies as the run it is; its
// verification costs about as much more CPU time as it has more frames.
std::string idle_replay(long long idle_frames);

// A run played by the scripted game with a ticket the server issued (its
// id and seed as the answer to POST /api/v1/tickets gave them, hex): the
// game seeds its generator from the ticket and names it in the header.
// `hand` is "bot" for the tests' bot, else the idle frames on the game
// over screen.
std::string run_with_ticket(const std::string& hand, const std::string& ticket, const std::string& seed);

// The seed that chance::seeded turns into `generator` (every generator
// with an odd increment has one), as a ticket's 16 bytes.
std::string seed_of(const chance::Pcg32& generator);
