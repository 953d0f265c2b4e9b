// Routes of the HTTP service (see service.h). Each request leases one
// database connection; when the database is away the answer is 503 with
// Retry-After, and the next request tries a new connection.
#include "service.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "board_cache.h"
#include "database.h"
#include "digest.h"
#include "pages.h"
#include "platform/replay_file.h"
#include "rate_limit.h"
#include "runs.h"
#include "schema.h"
#include "worker.h"

namespace {

constexpr std::size_t MAX_REPLAY_BYTES = 65536;
constexpr int RETRY_AFTER_UNAVAILABLE = 2;  // seconds
constexpr int BOARD_DEFAULT_ROWS = 100, BOARD_MAX_ROWS = 1000;
constexpr long long BOARD_MAX_OFFSET = 100000000;
constexpr int PAGE_ROWS = 100;
const char* const PLAYER_HEADER = "X-Varnholt-Player";

using json = nlohmann::json;

// Names are converted with every bad byte replaced, so this never throws.
std::string json_text(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

void answer_json(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(json_text(body), "application/json");
}

void answer_error(httplib::Response& response, int status, const std::string& reason) {
    answer_json(response, status, json{{"error", reason}});
}

void answer_page(httplib::Response& response, int status, const std::string& html) {
    response.status = status;
    // Nothing but the page itself and its own style: no script, nothing from elsewhere.
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.set_content(html, "text/html; charset=utf-8");
}

// The player key: exactly 32 lowercase hexadecimal digits. Its hash is all
// the service keeps.
bool read_player_key(const httplib::Request& request, std::string* key_hash) {
    const std::string key = request.get_header_value(PLAYER_HEADER);
    if (key.size() != 32 || request.get_header_value_count(PLAYER_HEADER) != 1) return false;
    std::string raw;
    if (!digest::from_hex(key, &raw)) return false;
    *key_hash = digest::sha256(raw);
    return true;
}

// A number of a query parameter within [low, high], or `fallback` when absent.
bool query_number(const httplib::Request& request, const char* name, long long low, long long high, long long fallback,
                  long long* value) {
    if (!request.has_param(name)) {
        *value = fallback;
        return true;
    }
    const std::string text = request.get_param_value(name);
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::stoll(text);
    return *value >= low && *value <= high;
}

json run_json(const runs::RunView& run) {
    json body = {{"id", run.id}, {"status", run.status}, {"reason", run.reason}};
    if (run.status != "pending") {
        body["score"] = run.score;
        body["stages"] = run.stages;
        body["frames"] = run.frames;
        body["name"] = pages::shown_name(run.name);
    }
    if (run.status == "accepted") {
        body["rank"] = run.rank;
        body["of"] = run.of;
    }
    return body;
}

class Service {
public:
    explicit Service(const RankingConfig& config)
        : pool_(config.database, static_cast<std::size_t>(config.db_connections)),
          by_key_(config.key_per_minute, config.key_burst),
          by_address_(config.address_per_minute, config.address_burst) {}

    void route(httplib::Server& server) {
        // The body is read raw, whatever its Content-Type says (curl's
        // --data-binary calls it a form, which httplib would parse).
        server.Post("/api/v1/runs",
                    [this](const httplib::Request& q, httplib::Response& a, const httplib::ContentReader& read) {
                        std::string body;
                        bool over = false;
                        const bool whole = read([&body, &over](const char* data, std::size_t length) {
                            over = body.size() + length > MAX_REPLAY_BYTES;
                            if (!over) body.append(data, length);
                            return !over;
                        });
                        // httplib refuses a Content-Length over the limit before reading.
                        if (over || a.status == 413) return answer_error(a, 413, "the replay is over 65536 bytes");
                        if (!whole) return answer_error(a, 400, "the body could not be read whole");
                        submit(q, body, a);
                    });
        server.Get(R"(/api/v1/runs/([0-9a-f]{64}))",
                   [this](const httplib::Request& q, httplib::Response& a) { show_run(q, a); });
        server.Get("/api/v1/board", [this](const httplib::Request& q, httplib::Response& a) { show_board(q, a); });
        server.Get(R"(/replays/([0-9a-f]{64})\.replay)",
                   [this](const httplib::Request& q, httplib::Response& a) { send_replay(q, a); });
        server.Get("/", [this](const httplib::Request& q, httplib::Response& a) { show_board_page(q, a); });
        server.Get(R"(/players/([0-9a-f]{8}))",
                   [this](const httplib::Request& q, httplib::Response& a) { show_player_page(q, a); });
        // A lost database ends any request alike.
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& a, const std::exception_ptr& error) {
                try {
                    std::rethrow_exception(error);
                } catch (const db::Unavailable&) {
                    a.set_header("Retry-After", std::to_string(RETRY_AFTER_UNAVAILABLE));
                    answer_error(a, 503, "the database is away; try again");
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
                    answer_error(a, 500, "internal error");
                } catch (...) {
                    answer_error(a, 500, "internal error");
                }
            });
        // httplib's own refusals (413 for a body over the limit, 404 for an
        // unknown path) get a JSON reason too.
        server.set_error_handler([](const httplib::Request&, httplib::Response& a) {
            if (!a.body.empty()) return;
            if (a.status == 413) answer_error(a, 413, "the replay is over 65536 bytes");
            if (a.status == 404) answer_error(a, 404, "not found");
        });
    }

private:
    void submit(const httplib::Request& request, const std::string& body, httplib::Response& response) {
        const auto now = std::chrono::steady_clock::now();
        if (const int wait = by_address_.take(request.remote_addr, now)) return too_many(response, wait);
        std::string key_hash;
        if (!read_player_key(request, &key_hash))
            return answer_error(response, 400, "missing or malformed X-Varnholt-Player (32 lowercase hex digits)");
        if (const int wait = by_key_.take(key_hash, now)) return too_many(response, wait);

        Replay replay;
        const ReplayRead read = decode_replay(body.data(), body.size(), &replay);
        if (read != ReplayRead::OK) return answer_error(response, 400, replay_read_reason(read));
        // A replay of another version of the game is a real replay, kept and
        // refused at once: this server has only its own version's rules.
        std::string refused;
        if (replay.game_version != replay_game_version())
            refused = "game version " + replay.game_version + ": this server verifies version " +
                      replay_game_version() + " only";

        db::Pool::Lease connection(pool_);
        const runs::Submitted run =
            runs::submit(*connection, key_hash, body, request.remote_addr, replay.game_version, refused);
        answer_json(response, 202,
                    json{{"id", run.id}, {"status", run.status}, {"status_url", "/api/v1/runs/" + run.id}});
    }

    static void too_many(httplib::Response& response, int wait) {
        response.set_header("Retry-After", std::to_string(wait));
        answer_error(response, 429, "too many submissions; try again in " + std::to_string(wait) + " s");
    }

    void show_run(const httplib::Request& request, httplib::Response& response) {
        db::Pool::Lease connection(pool_);
        runs::RunView run;
        if (!runs::find_run(*connection, request.matches[1], &run)) return answer_error(response, 404, "no such run");
        answer_json(response, 200, run_json(run));
    }

    void show_board(const httplib::Request& request, httplib::Response& response) {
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
                            {"player", row.player}});
        }
        return json_text(json{{"total", board.total}, {"rows", rows}});
    }

    void send_replay(const httplib::Request& request, httplib::Response& response) {
        db::Pool::Lease connection(pool_);
        std::string replay;
        const std::string id = request.matches[1];
        if (!runs::find_replay(*connection, id, &replay)) return answer_error(response, 404, "no such run");
        response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".replay\"");
        response.set_content(replay, "application/octet-stream");
    }

    void show_board_page(const httplib::Request&, httplib::Response& response) {
        db::Pool::Lease connection(pool_);
        answer_page(response, 200, board_cache_.read(*connection, PAGE_ROWS, 0, "page", pages::board_page));
    }

    void show_player_page(const httplib::Request& request, httplib::Response& response) {
        db::Pool::Lease connection(pool_);
        const std::vector<runs::PlayerView> players =
            board_cache_.find_players(*connection, request.matches[1], PAGE_ROWS);
        if (players.empty()) return answer_page(response, 404, pages::not_found_page());
        answer_page(response, 200, pages::player_page(players));
    }

    db::Pool pool_;
    BoardCache board_cache_;
    RateLimit by_key_;
    RateLimit by_address_;
};

bool split_listen(const std::string& listen, std::string* host, int* port) {
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    *host = listen.substr(0, colon);
    const std::string digits = listen.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::stoi(digits);
    return *port < 65536;
}

// The HTTP service itself, until SIGINT or SIGTERM.
int serve_http(const RankingConfig& config, const std::string& host, int port);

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

    // The workers beside the service: processes of their own, started
    // before any thread is.
    std::vector<pid_t> workers(static_cast<std::size_t>(config.workers));
    start_workers(config, config.workers, workers.data());
    const int status = serve_http(config, host, port);
    for (const pid_t pid : workers) kill(pid, SIGTERM);
    for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
    return status;
}

namespace {

int serve_http(const RankingConfig& config, const std::string& host, int port) {
    // SIGINT and SIGTERM go to one thread that stops the server; every other
    // thread has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    Service service(config);
    httplib::Server server;
    const int threads = config.http_threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_payload_max_length(MAX_REPLAY_BYTES);
    // An answer goes out as its head and then its body: without this the
    // body waits for the client's delayed acknowledgement of the head (40 ms
    // on Linux) whenever the connection is kept alive.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    service.route(server);
    // Port 0: any free port (the tests' way); the line below names it.
    if (port == 0)
        port = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "varnholt-ranking: cannot listen on %s\n", config.listen.c_str());
        return 1;
    }
    std::thread stopper([&server, stop_signals] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        server.stop();
    });
    std::printf("varnholt-ranking: serving on http://%s:%d/\n", host.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    // Stopped from elsewhere (the listening socket failed): wake the stopper.
    kill(getpid(), SIGTERM);
    stopper.join();
    return 0;
}

}  // namespace
