// Routes of the HTTP service (see service.h). Each request leases one
// database connection; when the database is away the answer is 503 with
// Retry-After, and the next request tries a new connection. The front
// (http_front.h) holds the connections and hands each request here.
#include "service.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "board_cache.h"
#include "database.h"
#include "digest.h"
#include "http_front.h"
#include "pages.h"
#include "rate_limit.h"
#include "replay/replay_file.h"
#include "runs.h"
#include "schema.h"
#include "shell/verify.h"
#include "web_files.h"
#include "worker.h"
#include "world/protocol.h"

namespace {

constexpr int RETRY_AFTER_UNAVAILABLE = 2;  // seconds
constexpr int BOARD_DEFAULT_ROWS = 100, BOARD_MAX_ROWS = 1000;
constexpr long long BOARD_MAX_OFFSET = 100000000;
constexpr int PAGE_ROWS = 100;

using json = nlohmann::json;

// Names are converted with every bad byte replaced, so this never throws.
std::string json_text(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

void answer_json(HttpResponse& response, int status, const json& body) {
    response.status = status;
    response.set_content(json_text(body), "application/json");
}

void answer_error(HttpResponse& response, int status, const std::string& reason) {
    answer_json(response, status, json{{"error", reason}});
}

void answer_page(HttpResponse& response, int status, const std::string& html) {
    response.status = status;
    // Nothing but the page itself and its own style: no script, nothing from elsewhere.
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.set_content(html, "text/html; charset=utf-8");
}

// The player key: exactly 32 lowercase hexadecimal digits. Its hash is all
// the service keeps.
bool read_player_key(const HttpRequest& request, std::string* key_hash) {
    const std::string key = request.header(world_protocol::PLAYER_HEADER);
    if (key.size() != world_protocol::PLAYER_KEY_DIGITS || request.header_count(world_protocol::PLAYER_HEADER) != 1)
        return false;
    std::string raw;
    if (!digest::from_hex(key, &raw)) return false;
    *key_hash = digest::sha256(raw);
    return true;
}

// A number of a query parameter within [low, high], or `fallback` when absent.
bool query_number(const HttpRequest& request, const char* name, long long low, long long high, long long fallback,
                  long long* value) {
    if (!request.has_param(name)) {
        *value = fallback;
        return true;
    }
    const std::string text = request.param(name);
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::stoll(text);
    return *value >= low && *value <= high;
}

json run_json(const runs::RunView& run) {
    // A run hidden by review stands on no board: to its player it is refused.
    if (run.status == world_protocol::STATUS_ACCEPTED && run.review == "hidden")
        return json{{"id", run.id},
                    {"status", world_protocol::STATUS_REFUSED},
                    {"reason", "hidden by review: " + run.review_reason},
                    {"score", run.score},
                    {"stages", run.stages},
                    {"frames", run.frames},
                    {"name", pages::shown_name(run.name)}};
    json body = {{"id", run.id}, {"status", run.status}, {"reason", run.reason}};
    if (run.status == world_protocol::STATUS_ACCEPTED) body["review"] = run.review;
    if (run.status != world_protocol::STATUS_PENDING) {
        body["score"] = run.score;
        body["stages"] = run.stages;
        body["frames"] = run.frames;
        body["name"] = pages::shown_name(run.name);
    }
    if (run.status == world_protocol::STATUS_ACCEPTED) {
        body["rank"] = run.rank;
        body["of"] = run.of;
    }
    return body;
}

class Service {
    struct Route {
        std::string method;  // GET (which HEAD takes too) or POST
        std::regex pattern;  // of the whole path
        std::function<void(const HttpRequest&, HttpResponse&)> answer;
    };

public:
    Service(const RankingConfig& config, std::vector<pid_t> workers, const web_files::Files* web)
        : pool_(config.database, static_cast<std::size_t>(config.db_connections)),
          by_key_(config.key_per_minute, config.key_burst),
          by_address_(config.address_per_minute, config.address_burst),
          tickets_by_key_(config.ticket_key_per_minute, config.ticket_key_burst),
          tickets_by_address_(config.ticket_address_per_minute, config.ticket_address_burst),
          cpu_by_address_(config.address_cpu_ms_per_minute, config.address_cpu_ms_per_minute),
          cpu_by_key_(config.key_cpu_ms_per_minute, config.key_cpu_ms_per_minute),
          workers_(std::move(workers)),
          watch_(web != nullptr) {
        // The body is read raw, whatever its Content-Type says (curl's
        // --data-binary calls it a form); the front refused one over
        // world_protocol::MAX_REPLAY_BYTES already.
        routes_ = {
            {"POST", std::regex(world_protocol::RUNS_PATH),
             [this](const HttpRequest& q, HttpResponse& a) { submit(q, a); }},
            {"POST", std::regex(world_protocol::TICKETS_PATH),
             [this](const HttpRequest& q, HttpResponse& a) { issue_ticket(q, a); }},
            {"GET", std::regex(std::string(world_protocol::RUNS_PATH) + "/([0-9a-f]{64})"),
             [this](const HttpRequest& q, HttpResponse& a) { show_run(q, a); }},
            {"GET", std::regex(world_protocol::BOARD_PATH),
             [this](const HttpRequest& q, HttpResponse& a) { show_board(q, a); }},
            {"GET", std::regex(R"(/replays/([0-9a-f]{64})\.replay)"),
             [this](const HttpRequest& q, HttpResponse& a) { send_replay(q, a); }},
            {"GET", std::regex("/"), [this](const HttpRequest& q, HttpResponse& a) { show_board_page(q, a); }},
            {"GET", std::regex("/players/([0-9a-f]{8})"),
             [this](const HttpRequest& q, HttpResponse& a) { show_player_page(q, a); }},
            {"GET", std::regex("/healthz"), [this](const HttpRequest&, HttpResponse& a) { show_health(a); }},
        };
        // The browser edition, with --web.
        if (web != nullptr)
            routes_.push_back({"GET", std::regex("/play(/.*)?"),
                               [web](const HttpRequest& q, HttpResponse& a) { web->answer(q, a); }});
    }

    // Answers one request (on one of the front's handler threads). HEAD is
    // answered as GET is; the front sends the head alone.
    void answer(const HttpRequest& request, HttpResponse& response) {
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        for (const Route& route : routes_) {
            std::smatch found;
            if (route.method != method || !std::regex_match(request.path, found, route.pattern)) continue;
            HttpRequest matched = request;
            for (const auto& group : found) matched.matches.push_back(group.str());
            // A lost database ends any request alike.
            try {
                route.answer(matched, response);
            } catch (const db::Unavailable&) {
                response = HttpResponse{};
                response.set_header("Retry-After", std::to_string(RETRY_AFTER_UNAVAILABLE));
                answer_error(response, 503, "the database is away; try again");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
                response = HttpResponse{};
                answer_error(response, 500, "internal error");
            }
            return;
        }
        answer_error(response, 404, "not found");
    }

private:
    void submit(const HttpRequest& request, HttpResponse& response) {
        const std::string& body = request.body;
        std::string key_hash;
        if (!admitted(request, response, by_address_, by_key_, "submissions", &key_hash)) return;

        Replay replay;
        const ReplayRead read = decode_replay(body.data(), body.size(), &replay);
        if (read != ReplayRead::OK) return answer_error(response, 400, replay_read_reason(read));
        runs::Submission submission;
        submission.key_hash = key_hash;
        submission.address = request.client;
        submission.game_version = replay.game_version;
        db::Pool::Lease connection(pool_);
        // A replay of another version of the game is a real replay, kept and
        // refused at once: this server has only its own version's rules.
        if (replay.game_version != replay_game_version()) {
            submission.refused_reason = "game version " + escaped(replay.game_version) +
                                        ": this server verifies version " + replay_game_version() + " only";
            return answer_submitted(response, runs::submit(*connection, body, submission));
        }
        // The board's own rules: a run of its ticket, and not longer than
        // the game can take. A run refused for these is answered at once
        // and not stored, so that a copy sent first never stands in the
        // way of its owner.
        if (replay.frames > world_protocol::MAX_RUN_FRAMES)
            return refuse(response, world_protocol::run_too_long_reason());
        const std::string run_id = digest::sha256(body);
        bool carried = false;
        const std::string problem = ticket_problem(*connection, replay, key_hash, run_id, &submission.ticket, &carried);
        if (problem == world_protocol::RUN_ALREADY_ON_BOARD) {
            const std::string id = digest::to_hex(run_id);
            return answer_json(
                response, 409,
                json{
                    {"error", problem}, {"id", id}, {"status_url", std::string(world_protocol::RUNS_PATH) + "/" + id}});
        }
        if (!problem.empty()) return refuse(response, problem);
        // What its verification will cost, from its budgets (the same run
        // again, not verified yet, only has its status read: no cost).
        if (!carried) {
            const double cost = runs::verification_cost_ms(replay.frames, static_cast<double>(replay.tape.size()),
                                                           world_protocol::MAX_RUN_FRAMES);
            const auto now = std::chrono::steady_clock::now();
            const char* const costly = "too much verification from here in the last minute";
            if (const int wait = cpu_by_address_.take(request.client, now, cost))
                return too_many(response, wait, costly);
            if (const int wait = cpu_by_key_.take(key_hash, now, cost)) return too_many(response, wait, costly);
        }
        const runs::Submitted run = runs::submit(*connection, body, submission);
        // Its ticket carried another run between the look and the store.
        if (run.status.empty()) return refuse(response, world_protocol::TICKET_ALREADY_USED);
        answer_submitted(response, run);
    }

    static void answer_submitted(HttpResponse& response, const runs::Submitted& run) {
        answer_json(response, 202,
                    json{{"id", run.id},
                         {"status", run.status},
                         {"status_url", std::string(world_protocol::RUNS_PATH) + "/" + run.id}});
    }

    // Why the run in `replay` may not stand on the board for the player
    // `key_hash` (one of world_protocol's reasons), or "" when it may; its
    // ticket's raw id in `ticket`. The run already standing with those very
    // bytes is RUN_ALREADY_ON_BOARD; still pending, it is "" (its status is
    // answered again).
    static std::string ticket_problem(db::Connection& connection, const Replay& replay, const std::string& key_hash,
                                      const std::string& run_id, std::string* ticket, bool* carried) {
        if (replay.format_version < REPLAY_FORMAT_TICKETED || !digest::from_hex(replay.ticket, ticket) ||
            ticket->size() != world_protocol::TICKET_ID_BYTES)
            return world_protocol::NO_TICKET;
        const runs::TicketLook look = runs::look_up_ticket(connection, *ticket);
        if (!look.found) return world_protocol::NO_TICKET;
        if (look.key_hash != key_hash) return world_protocol::TICKET_OF_ANOTHER_PLAYER;
        *carried = look.run == run_id;
        // The very run again: on the board already, or still to be verified
        // (its status is answered again); hidden by review, it stands nowhere.
        if (*carried && look.run_hidden) return world_protocol::TICKET_ALREADY_USED;
        if (*carried)
            return look.run_status == world_protocol::STATUS_ACCEPTED ? world_protocol::RUN_ALREADY_ON_BOARD : "";
        if (!look.run.empty()) return world_protocol::TICKET_ALREADY_USED;
        if (look.age > world_protocol::TICKET_VALID_SECONDS + world_protocol::TICKET_SEND_GRACE_SECONDS)
            return world_protocol::TICKET_EXPIRED;
        const chance::Pcg32 seeded = chance::ticket_generator(look.seed);
        if (seeded.state != replay.generator.state || seeded.increment != replay.generator.increment)
            return world_protocol::NOT_THE_TICKETS_SEED;
        return "";
    }

    static void refuse(HttpResponse& response, const std::string& reason) {
        answer_json(response, 403,
                    json{{"error", reason}, {"status", world_protocol::STATUS_REFUSED}, {"reason", reason}});
    }

    void issue_ticket(const HttpRequest& request, HttpResponse& response) {
        std::string key_hash;
        if (!admitted(request, response, tickets_by_address_, tickets_by_key_, "tickets", &key_hash)) return;
        db::Pool::Lease connection(pool_);
        runs::Ticket ticket;
        int wait = 0;
        if (!runs::issue_ticket(*connection, key_hash, request.client, &ticket, &wait))
            return too_many(response, wait,
                            "this player holds " + std::to_string(world_protocol::MOST_OPEN_TICKETS) +
                                " tickets that carry no run");
        answer_json(response, 201,
                    json{{"ticket", digest::to_hex(ticket.id)},
                         {"seed", digest::to_hex(ticket.seed)},
                         {"issued_at", ticket.issued_at},
                         {"expires_at", ticket.issued_at + world_protocol::TICKET_VALID_SECONDS}});
    }

    // The player's key from a request within its address's and its key's
    // limits (the address: a trusted proxy's X-Forwarded-For, else the
    // connection's); otherwise false, answered 429 or 400.
    static bool admitted(const HttpRequest& request, HttpResponse& response, RateLimit& by_address, RateLimit& by_key,
                         const std::string& what, std::string* key_hash) {
        const auto now = std::chrono::steady_clock::now();
        if (const int wait = by_address.take(request.client, now)) {
            too_many(response, wait, "too many " + what);
            return false;
        }
        if (!read_player_key(request, key_hash)) {
            answer_error(response, 400,
                         std::string("missing or malformed ") + world_protocol::PLAYER_HEADER + " (" +
                             std::to_string(world_protocol::PLAYER_KEY_DIGITS) + " lowercase hex digits)");
            return false;
        }
        if (const int wait = by_key.take(*key_hash, now)) {
            too_many(response, wait, "too many " + what);
            return false;
        }
        return true;
    }

    static void too_many(HttpResponse& response, int wait, const std::string& what) {
        response.set_header("Retry-After", std::to_string(wait));
        answer_error(response, 429, what + "; try again in " + std::to_string(wait) + " s");
    }

    void show_run(const HttpRequest& request, HttpResponse& response) {
        db::Pool::Lease connection(pool_);
        runs::RunView run;
        if (!runs::find_run(*connection, request.matches[1], &run)) return answer_error(response, 404, "no such run");
        answer_json(response, 200, run_json(run));
    }

    void show_board(const HttpRequest& request, HttpResponse& response) {
        long long limit = 0, offset = 0;
        if (!query_number(request, "limit", 1, BOARD_MAX_ROWS, BOARD_DEFAULT_ROWS, &limit) ||
            !query_number(request, "offset", 0, BOARD_MAX_OFFSET, 0, &offset))
            return answer_error(response, 400, "limit is 1 to 1000, offset 0 or more");
        db::Pool::Lease connection(pool_);
        const std::string key = "json " + std::to_string(limit) + " " + std::to_string(offset);
        response.status = 200;
        response.set_content(board_cache_.read(*connection, static_cast<int>(limit), offset, key, board_json),
                             "application/json");
    }

    static std::string board_json(const runs::Board& board) {
        json rows = json::array();
        for (const runs::BoardRow& row : board.rows) {
            rows.push_back({{"place", row.place},
                            {"name", pages::shown_name(row.name)},
                            {"score", row.score},
                            {"stages", row.stages},
                            {"date", pages::date(row.played_at)},
                            {"run", row.run},
                            {"player", row.player},
                            {"review", row.review == "approved" ? "reviewed" : "awaiting review"},
                            {"before_tickets", row.before_tickets}});
        }
        return json_text(json{{"total", board.total}, {"rows", rows}});
    }

    void send_replay(const HttpRequest& request, HttpResponse& response) {
        db::Pool::Lease connection(pool_);
        std::string replay;
        const std::string id = request.matches[1];
        if (!runs::find_replay(*connection, id, &replay)) return answer_error(response, 404, "no such run");
        response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".replay\"");
        response.set_content(replay, "application/octet-stream");
    }

    void show_board_page(const HttpRequest&, HttpResponse& response) {
        db::Pool::Lease connection(pool_);
        answer_page(response, 200,
                    board_cache_.read(*connection, PAGE_ROWS, 0, "page",
                                      [this](const runs::Board& board) { return pages::board_page(board, watch_); }));
    }

    void show_player_page(const HttpRequest& request, HttpResponse& response) {
        db::Pool::Lease connection(pool_);
        const std::vector<runs::PlayerView> players =
            board_cache_.find_players(*connection, request.matches[1], PAGE_ROWS);
        if (players.empty()) return answer_page(response, 404, pages::not_found_page());
        answer_page(response, 200, pages::player_page(players, watch_));
    }

    // 200 while this service can answer and its runs get verified: the
    // database reached, and a worker of its own alive (or none started:
    // --workers 0 leaves verification to workers elsewhere); 503 else.
    void show_health(HttpResponse& response) {
        bool database = false;
        json queue = nullptr;
        try {
            db::Pool::Lease connection(pool_);
            queue = connection->exec("SELECT count(*) FROM runs WHERE status = 'pending'").get_number(0, 0);
            database = true;
        } catch (const std::exception&) {
        }
        json workers = "elsewhere";
        bool verifying = true;
        if (!workers_.empty()) {
            int alive = 0;
            for (const pid_t pid : workers_) alive += process_alive(pid) ? 1 : 0;
            workers = json{{"started", workers_.size()}, {"alive", alive}};
            verifying = alive > 0;
        }
        const bool healthy = database && verifying;
        answer_json(response, healthy ? 200 : 503,
                    json{{"status", healthy ? "ok" : "unhealthy"},
                         {"database", database ? "reachable" : "unreachable"},
                         {"workers", workers},
                         {"queue", queue}});
    }

    // Alive: the process is there and has not ended (a child that ended and
    // was not yet waited for is a zombie, state Z).
    static bool process_alive(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const std::size_t paren = line.rfind(')');
        if (paren == std::string::npos || paren + 2 >= line.size()) return false;
        const char state = line[paren + 2];
        return state != 'Z' && state != 'X';
    }

    db::Pool pool_;
    BoardCache board_cache_;
    RateLimit by_key_;
    RateLimit by_address_;
    RateLimit tickets_by_key_;
    RateLimit tickets_by_address_;
    RateLimit cpu_by_address_;  // verification CPU time a minute, in ms, per address
    RateLimit cpu_by_key_;      // ... per player key
    const std::vector<pid_t> workers_;
    const bool watch_;  // the board's rows link to the browser edition's watching
    std::vector<Route> routes_;
};

// The last colon splits the text, so an IPv6 address keeps its own: "::1:8080" gives host "::1"
// and port 8080. Port 0 is accepted and later means any free port.
bool split_listen(const std::string& listen, std::string* host, int* port) {
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    *host = listen.substr(0, colon);
    const std::string digits = listen.substr(colon + 1);
    // Five digits are at most 99999, which fits an int, so stoi cannot throw; 70000 gets past this
    // line and is refused by the range test at the end.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::stoi(digits);
    return *port < 65536;
}

// The HTTP service itself, until SIGINT or SIGTERM.
int serve_http(const RankingConfig& config, const std::string& host, int port, const std::vector<pid_t>& workers,
               const web_files::Files* web);

// The front's settings from the service's.
HttpFrontSettings front_settings(const RankingConfig& config) {
    HttpFrontSettings settings;
    settings.handler_threads = config.http_threads;
    settings.max_connections = config.max_connections;
    settings.address_connections = config.address_connections;
    settings.header_seconds = config.header_seconds;
    settings.body_seconds = config.body_seconds;
    settings.idle_seconds = config.idle_seconds;
    settings.requests_per_connection = config.requests_per_connection;
    settings.body_limit = world_protocol::MAX_REPLAY_BYTES;
    settings.body_limit_reason = "the replay is over " + std::to_string(world_protocol::MAX_REPLAY_BYTES) + " bytes";
    std::stringstream proxies(config.trusted_proxy);
    std::string proxy;
    while (std::getline(proxies, proxy, ',')) {
        const std::size_t first = proxy.find_first_not_of(" \t");
        if (first != std::string::npos)
            settings.trusted_proxies.push_back(proxy.substr(first, proxy.find_last_not_of(" \t") - first + 1));
    }
    return settings;
}

}  // namespace

int serve(const RankingConfig& config) {
    std::string host;
    int port = 0;
    if (!split_listen(config.listen, &host, &port)) {
        std::fprintf(stderr, "varnholt-ranking: --listen wants ADDRESS:PORT, not '%s'\n", config.listen.c_str());
        return 2;
    }
    try {
        db::Connection check(config.database);
        if (schema::version(check) != schema::current_version()) {
            std::fprintf(stderr,
                         "varnholt-ranking: the database's schema is version %d, this program's %d: run "
                         "varnholt-ranking migrate\n",
                         schema::version(check), schema::current_version());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
        return 1;
    }

    // The browser edition is read before any worker starts: a folder that
    // cannot be served stops the service at once.
    web_files::Files web;
    if (!config.web.empty()) {
        const std::string error = web.load(config.web);
        if (!error.empty()) {
            std::fprintf(stderr, "varnholt-ranking: %s\n", error.c_str());
            return 1;
        }
    }

    // The workers beside the service: processes of their own, started
    // before any thread is.
    std::vector<pid_t> workers(static_cast<std::size_t>(config.workers));
    start_workers(config, config.workers, workers.data());
    const int status = serve_http(config, host, port, workers, config.web.empty() ? nullptr : &web);
    for (const pid_t pid : workers) kill(pid, SIGTERM);
    for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
    return status;
}

namespace {

int serve_http(const RankingConfig& config, const std::string& host, int port, const std::vector<pid_t>& workers,
               const web_files::Files* web) {
    // SIGINT and SIGTERM go to one thread that stops the server; every other
    // thread has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    Service service(config, workers, web);
    HttpFront front(front_settings(config), [&service](const HttpRequest& request, HttpResponse& response) {
        service.answer(request, response);
    });
    // Port 0: any free port (the tests' way); the line below names it.
    if (!front.bind(host, &port)) {
        std::fprintf(stderr, "varnholt-ranking: cannot listen on %s\n", config.listen.c_str());
        return 1;
    }
    std::thread stopper([&front, stop_signals] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        front.stop();
    });
    std::printf("varnholt-ranking: serving on http://%s:%d/\n", host.c_str(), port);
    std::fflush(stdout);
    front.run();
    // Stopped from elsewhere: wake the stopper.
    kill(getpid(), SIGTERM);
    stopper.join();
    return 0;
}

}  // namespace
