// The test's own cluster and service (see ranking_harness.h).
#include "ranking_harness.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "digest.h"
#include "replay/replay_file.h"

// Gives each test a PostgreSQL cluster and a ranking service of its own, driven through a shell
// script, and makes the replays it sends them. The constructor only prepares a folder; start()
// brings the service up and learns its port, so it comes before any request. Requests go over HTTP
// with a new client each time, while ticketed(), count() and wait_until_verified() share one
// lazily opened SQL connection and so belong to one thread.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns the wait status of pclose, not the exit code: on Linux an exit with 1 gives 256. If
// popen fails it returns -1 and leaves `out` as it was.
int run_shell(const std::string& command, std::string* out) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    out->clear();
    char buffer[4096];
    std::size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, length);
    return pclose(pipe);
}

namespace {

// Unlike run_shell, throws on failure and leaves stderr out of the result. Trailing newlines are
// cut, so a printed URL or path can be used as it is.
std::string run_command(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    std::size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, length);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

RankingServer::RankingServer() {
    // Under the build folder, reachable by the user postgres (the folders
    // above it are open to others; the cluster's own folder is not).
    std::string base = std::string(VARNHOLT_RANKING_TEST_ROOT) + "/XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable buffer.
    if (mkdtemp(&base[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp makes the folder 0700; 0711 lets other users pass through it without listing it.
    chmod(base.c_str(), 0711);
    folder_ = base + "/cluster";
}

// Workers end first, then our own connection, then what the script runs; the folder goes last,
// when nothing should be using it.
RankingServer::~RankingServer() {
    for (const pid_t pid : workers_) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    sql_.reset();
    // script() throws on failure, and an exception leaving a destructor would end the whole test
    // program.
    try {
        script("stop " + shell_quoted(folder_) + " >/dev/null");
    } catch (const std::exception&) {
    }
    // Any value of the variable, even an empty one, keeps the folder. Cutting at the last slash
    // removes the mkdtemp folder, not just the cluster inside it.
    if (std::getenv("VARNHOLT_KEEP_TEST_FOLDERS") == nullptr)
        std::system(("rm -rf " + shell_quoted(folder_.substr(0, folder_.rfind('/')))).c_str());
}

// `arguments` reaches the shell as it stands, so that callers can add redirections; they must
// quote paths and options themselves.
std::string RankingServer::script(const std::string& arguments) const {
    return run_command("RANKING_BINARY=" + shell_quoted(VARNHOLT_RANKING_BINARY) +
                       " RANKING_TEMPLATE=" + shell_quoted(VARNHOLT_RANKING_TEMPLATE) + " " +
                       shell_quoted(VARNHOLT_RANKING_SCRIPT) + " " + arguments);
}

// As tools/ranking-server.sh names them (its command database).
std::string RankingServer::database() const {
    // A host that begins with a slash is, to libpq, the folder of a Unix socket.
    return "host=" + folder_ + " dbname=varnholt_ranking user=varnholt-ranking-owner";
}

std::string RankingServer::service_database() const {
    return "host=" + folder_ + " dbname=varnholt_ranking user=varnholt-ranking";
}

void RankingServer::start(const std::vector<std::string>& options) {
    // Port 0 lets the kernel pick a free port, so servers side by side do not collide.
    std::string arguments = "start " + shell_quoted(folder_) + " --listen 127.0.0.1:0";
    for (const std::string& option : options) arguments += " " + shell_quoted(option);
    url_ = script(arguments);
    const std::size_t colon = url_.rfind(':');
    port_ = std::atoi(url_.c_str() + colon + 1);
}

// The closing `true` makes the command succeed whatever the script returns, so this does not throw
// when the stop fails.
void RankingServer::stop_service() { script("stop " + shell_quoted(folder_) + " >/dev/null; true"); }

void RankingServer::start_db() { script("start-db " + shell_quoted(folder_)); }

void RankingServer::stop_db(const char* mode) {
    // The connection would not outlive the server; the next sql() opens a new one, so call
    // start_db() before it.
    sql_.reset();
    script("stop-db " + shell_quoted(folder_) + " " + mode);
}

// Returns without waiting for the worker to be ready. The destructor ends and reaps it.
pid_t RankingServer::start_worker(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {VARNHOLT_RANKING_BINARY, "worker", "--database", service_database()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        // execv wants writable strings; these point into `arguments`, which must stay unchanged
        // until the exec.
        for (std::string& argument : arguments) argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the buffered output
        // copied from the test process.
        _exit(127);
    }
    workers_.push_back(pid);
    return pid;
}

// With no HTTP response (refused, dropped, timed out) it returns an empty Answer, which callers
// tell by status 0. An empty key sends no header at all. It only reads port_, so several threads
// may post at once.
Answer RankingServer::post_run(const std::string& body, const std::string& player_key) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!player_key.empty()) headers.emplace("X-Varnholt-Player", player_key);
    const auto result = client.Post("/api/v1/runs", headers, body, "application/octet-stream");
    if (!result) return Answer{};
    return Answer{result->status, result->body, result->get_header_value("Retry-After")};
}

Answer RankingServer::post_ticket(const std::string& player_key) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!player_key.empty()) headers.emplace("X-Varnholt-Player", player_key);
    const auto result = client.Post("/api/v1/tickets", headers, "", "application/octet-stream");
    if (!result) return Answer{};
    return Answer{result->status, result->body, result->get_header_value("Retry-After")};
}

// Writes the ticket straight into the database, because its seed must be the one the replay was
// already played with. Needs the database up.
std::string RankingServer::ticketed(const std::string& replay_bytes, const std::string& player_key) {
    Replay replay;
    if (decode_replay(replay_bytes.data(), replay_bytes.size(), &replay) != ReplayRead::OK)
        throw std::runtime_error("ticketed: not a replay");
    std::string raw_key;
    digest::from_hex(player_key, &raw_key);
    // The hash is taken over the raw bytes of the key, not over its hex digits.
    const std::string key_hash = digest::sha256(raw_key);
    // Makes every ticket differ, even for the same replay and key.
    static unsigned counter = 0;
    const std::string ticket = digest::sha256(replay_bytes + player_key + std::to_string(++counter)).substr(0, 16);
    // A player's second ticket finds the row already there. This must precede the next statement,
    // whose SELECT would otherwise find no player and insert no ticket, without an error.
    sql().exec("INSERT INTO players (key_hash, tag) VALUES ($1, $2) ON CONFLICT (key_hash) DO NOTHING",
               {db::bytes(key_hash), db::text(digest::to_hex(key_hash.substr(0, 4)))});
    sql().exec(
        "INSERT INTO tickets (id, player, seed, address) "
        "SELECT $1, id, $2, '127.0.0.1' FROM players WHERE key_hash = $3",
        {db::bytes(ticket), db::bytes(seed_of(replay.generator)), db::bytes(key_hash)});
    replay.format_version = REPLAY_FORMAT_TICKETED;
    replay.ticket = digest::to_hex(ticket);
    return encode_replay(replay);
}

// Each copy carries its own ticket, so the bytes differ and so do the SHA-256 digests that
// identify runs.
std::vector<std::string> RankingServer::ticketed_copies(const std::string& replay, const std::string& player_key,
                                                        int count) {
    std::vector<std::string> copies;
    for (int i = 0; i < count; ++i) copies.push_back(ticketed(replay, player_key));
    return copies;
}

Answer RankingServer::get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    const auto result = client.Get(path.c_str());
    if (!result) return Answer{};
    return Answer{result->status, result->body, result->get_header_value("Retry-After")};
}

// Reconnects when the old connection is no longer sound, so do not keep the reference across a
// database restart.
db::Connection& RankingServer::sql() {
    if (!sql_ || !sql_->sound()) sql_ = std::make_unique<db::Connection>(database());
    return *sql_;
}

long long RankingServer::count(const std::string& query) { return sql().exec(query).get_number(0, 0); }

// Also true at once when there are no runs, so post them first. False means time ran out.
bool RankingServer::wait_until_verified(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (count("SELECT count(*) FROM runs WHERE status = 'pending'") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string player_key(int n) {
    // Four groups of eight hex digits and the closing zero. For n = 1 the first group is 00007a12;
    // the product in the last wraps as unsigned.
    char key[33];
    std::snprintf(key, sizeof key, "%08x%08x%08x%08x", 0x7a11u + static_cast<unsigned>(n), 0xc0ffeeu, 0x5eedu,
                  static_cast<unsigned>(n) * 2654435761u);
    return key;
}

// A file that cannot be opened gives an empty string, not an error.
std::string source_file(const std::string& path) {
    std::ifstream in(std::string(VARNHOLT_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> golden_replays() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VARNHOLT_SOURCE_DIR) + "/tests/replays")) {
        if (entry.path().extension() == ".replay") paths.push_back("tests/replays/" + entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the list the same from run to run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

namespace {

// The replay the scripted game writes with `arguments` after its folder.
std::string made_replay(const std::string& arguments) {
    std::string folder = std::string(VARNHOLT_RANKING_TEST_ROOT) + "/varnholt-idle-XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::filesystem::create_directories(folder + "/ranking");
    std::filesystem::copy_file(std::string(VARNHOLT_SOURCE_DIR) + "/ranking/default-ranking.txt",
                               folder + "/ranking/ranking.txt");
    // The program prints the path of the replay it wrote, which must be read before the folder is
    // removed.
    const std::string path =
        run_command(shell_quoted(VARNHOLT_REPLAY_MAKER) + " " + shell_quoted(folder) + " " + arguments);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove_all(folder);
    return bytes.str();
}

}  // namespace

std::string idle_replay(long long idle_frames) { return made_replay(std::to_string(idle_frames)); }

std::string run_with_ticket(const std::string& hand, const std::string& ticket, const std::string& seed) {
    return made_replay(shell_quoted(hand) + " " + shell_quoted(ticket) + " " + shell_quoted(seed));
}

// Writes each word lowest byte first, whatever the machine's own order: 0x0102 becomes 02 01 and
// six zero bytes. The result is always 16 bytes.
std::string seed_of(const chance::Pcg32& generator) {
    std::uint64_t words[2] = {0, 0};
    chance::seeding_of(generator, &words[0], &words[1]);
    std::string seed;
    for (const std::uint64_t word : words)
        for (int i = 0; i < 8; ++i) seed.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    return seed;
}
