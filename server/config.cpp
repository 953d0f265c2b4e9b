// Command line and config file: the same keys in both (`--key value` and
// `key = value`), so the help lists each once.
#include "config.h"

#include <arpa/inet.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// How to set one key from its text; false when the text is no fit.
using Setter = std::function<bool(RankingConfig&, const std::string&)>;

// Accepts a text only when all of it is one decimal number within low and high, both ends
// included. On refusal *out is left untouched, so the setting keeps the value it had before.
bool to_int(const std::string& text, int low, int high, int* out) {
    // The empty text needs its own test: strtol would give 0 with end already on the closing zero
    // byte, and a key whose range starts at 0, such as workers, would take it as a number.
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
    // refused. A number too big for a long comes back clamped to the largest long, which still
    // lies above every high in the table, so overflow needs no errno check.
    if (*end != '\0' || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// Makes the setter for a whole-number key. The member pointer and the bounds are captured by value
// because the setter lives on in the table long after this call has returned.
Setter number(int RankingConfig::*field, int low, int high) {
    return [field, low, high](RankingConfig& config, const std::string& text) {
        return to_int(text, low, high, &(config.*field));
    };
}

// Makes the setter for a free text, where only the empty one is refused. The field is assigned
// before that test, so a refused value has already replaced the old one; callers stop at the error
// and must not go on with the config.
Setter words(std::string RankingConfig::*field) {
    return [field](RankingConfig& config, const std::string& text) {
        config.*field = text;
        return !text.empty();
    };
}

// A comma-separated list of IPv4 or IPv6 addresses, or nothing.
Setter addresses(std::string RankingConfig::*field) {
    // Checks the list item by item but changes nothing until all items have passed. An empty text
    // yields no item at all, so it is accepted and clears the list, while "A,,B" is refused for
    // its blank middle item.
    return [field](RankingConfig& config, const std::string& text) {
        std::stringstream list(text);
        std::string item;
        while (std::getline(list, item, ',')) {
            const std::size_t first = item.find_first_not_of(" \t");
            if (first == std::string::npos) return false;
            item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
            // Room for an IPv6 address, the longer of the two kinds. The parsed bytes are thrown
            // away: inet_pton serves here only as the test of the spelling.
            unsigned char bytes[16];
            if (inet_pton(AF_INET, item.c_str(), bytes) != 1 && inet_pton(AF_INET6, item.c_str(), bytes) != 1)
                return false;
        }
        // The text is kept as it was written, blanks around the commas included, so whoever splits
        // the field later has to trim the items again.
        config.*field = text;
        return true;
    };
}

// The one table behind both the command line and the config file: a row added here makes a key
// known to both. It is built at the first call and only read afterwards. The words config, help
// and reason are deliberately not keys of it, so a config file that uses one of them is refused as
// an unknown setting.
const std::map<std::string, Setter>& keys() {
    static const std::map<std::string, Setter> table = {
        {"database", words(&RankingConfig::database)},
        {"listen", words(&RankingConfig::listen)},
        {"service-role", words(&RankingConfig::service_role)},
        {"workers", number(&RankingConfig::workers, 0, 256)},
        {"http-threads", number(&RankingConfig::http_threads, 1, 1024)},
        {"max-connections", number(&RankingConfig::max_connections, 1, 1000000)},
        {"address-connections", number(&RankingConfig::address_connections, 1, 1000000)},
        {"header-seconds", number(&RankingConfig::header_seconds, 1, 3600)},
        {"body-seconds", number(&RankingConfig::body_seconds, 1, 3600)},
        {"idle-seconds", number(&RankingConfig::idle_seconds, 1, 3600)},
        {"requests-per-connection", number(&RankingConfig::requests_per_connection, 1, 1000000)},
        {"trusted-proxy", addresses(&RankingConfig::trusted_proxy)},
        {"db-connections", number(&RankingConfig::db_connections, 1, 256)},
        {"key-per-minute", number(&RankingConfig::key_per_minute, 1, INT_MAX / 2)},
        {"key-burst", number(&RankingConfig::key_burst, 1, INT_MAX / 2)},
        {"address-per-minute", number(&RankingConfig::address_per_minute, 1, INT_MAX / 2)},
        {"address-burst", number(&RankingConfig::address_burst, 1, INT_MAX / 2)},
        {"ticket-key-per-minute", number(&RankingConfig::ticket_key_per_minute, 1, INT_MAX / 2)},
        {"ticket-key-burst", number(&RankingConfig::ticket_key_burst, 1, INT_MAX / 2)},
        {"ticket-address-per-minute", number(&RankingConfig::ticket_address_per_minute, 1, INT_MAX / 2)},
        {"ticket-address-burst", number(&RankingConfig::ticket_address_burst, 1, INT_MAX / 2)},
        {"address-cpu-ms-per-minute", number(&RankingConfig::address_cpu_ms_per_minute, 1, INT_MAX / 2)},
        {"key-cpu-ms-per-minute", number(&RankingConfig::key_cpu_ms_per_minute, 1, INT_MAX / 2)},
        {"lease-seconds", number(&RankingConfig::lease_seconds, 1, 86400)},
        {"verify-cpu-ms", number(&RankingConfig::verify_cpu_ms, 1, 3600000)},
        {"web", words(&RankingConfig::web)},
    };
    return table;
}

// Returns an empty string on success, otherwise the message for the user. The where prefix is the
// file and line for a config file and empty for the command line. A key given twice is simply set
// twice, so the last one counts.
std::string set_key(RankingConfig* config, const std::string& key, const std::string& value, const std::string& where) {
    const auto found = keys().find(key);
    if (found == keys().end()) return where + "unknown setting '" + key + "'";
    if (!found->second(*config, value)) return where + "bad value '" + value + "' for " + key;
    return "";
}

// The carriage return is among the trimmed characters because getline leaves it at the end of each
// line of a file with Windows line ends; without that, a number there would fail the check in
// to_int.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Applies the settings line by line and stops at the first bad one, so after an error the lines
// above it have already taken effect in config.
std::string read_file(const std::string& path, RankingConfig* config) {
    std::ifstream in(path);
    if (!in) return "cannot read the config file " + path;
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        // A # cuts the line wherever it stands, even inside a value, so a value that contains one
        // has to be given on the command line. With no # in the line, find gives npos and substr
        // takes the whole line.
        const std::string content = trim(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        // Only the first equals sign splits the line, so a connection string keeps its own:
        // "database = dbname=x" gives the key database and the value dbname=x.
        const std::size_t equals = content.find('=');
        const std::string where = path + ":" + std::to_string(line_number) + ": ";
        if (equals == std::string::npos) return where + "expected key = value";
        // Keys may be written with _ or -.
        std::string key = trim(content.substr(0, equals));
        // Only the key is rewritten, never the value: http_threads becomes http-threads, the
        // spelling of the table. Options on the command line do not pass through here and need the
        // hyphens.
        for (char& c : key)
            if (c == '_') c = '-';
        std::string error = set_key(config, key, trim(content.substr(equals + 1)), where);
        if (!error.empty()) return error;
    }
    return "";
}

}  // namespace

// Fills config in place and returns an empty string or the first error. Keys that are named
// nowhere keep the values the caller's config came with.
std::string read_config(int argc, char** argv, RankingConfig* config) {
    // The config file first, wherever --config stands, so the command line wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--config") {
            // Several files are read in the order given, a later one overriding an earlier one. A
            // --config that ends the line is passed over by this loop and reported as a missing
            // value by the next one.
            std::string error = read_file(argv[i + 1], config);
            if (!error.empty()) return error;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help flag, so a wrong argument is still an error; the flag
            // only lifts the checks for completeness at the end.
            config->help = true;
        } else if (arg.compare(0, 2, "--") == 0) {
            std::string key = arg.substr(2);
            std::string value;
            // Both --workers=4 and --workers 4 are understood. The first equals sign splits, so
            // --database=dbname=x keeps dbname=x whole.
            const std::size_t equals = key.find('=');
            if (equals != std::string::npos) {
                value = key.substr(equals + 1);
                key.resize(equals);
            } else if (i + 1 < argc) {
                // The next word is taken as the value whatever it looks like, and the index moves
                // past it so that it is not read again as an argument.
                value = argv[++i];
            } else {
                return "missing value for --" + key;
            }
            // Tested only after the value has been taken; otherwise the next turn would read the
            // file's name as a command word.
            if (key == "config") continue;
            // The reason of a review's hide: a word of the command, no setting.
            if (key == "reason") {
                config->review_reason = value;
                continue;
            }
            std::string error = set_key(config, key, value, "");
            if (!error.empty()) return error;
        } else if (config->command.empty() &&
                   (arg == "migrate" || arg == "serve" || arg == "worker" || arg == "review")) {
            // Taken only while no command is set, so a second command word falls through to the
            // unknown argument error.
            config->command = arg;
        } else if (config->command == "review" && config->review_action.empty() &&
                   (arg == "list" || arg == "show" || arg == "approve" || arg == "hide")) {
            // The words of a review must come in the order review, action, run, though options may
            // stand between them.
            config->review_action = arg;
        } else if (config->command == "review" && config->review_action != "list" && !config->review_action.empty() &&
                   config->review_run.empty()) {
            // Any word is accepted as the run's id here, without a check of its form. The action
            // list takes no run, so "review list 7" ends as an unknown argument.
            config->review_run = arg;
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    if (config->command.empty() && !config->help) return "no command: migrate, serve, worker or review";
    if (config->command == "review" && !config->help) {
        if (config->review_action.empty()) return "review wants list, show RUN, approve RUN or hide RUN --reason TEXT";
        if (config->review_action != "list" && config->review_run.empty())
            return "review " + config->review_action + " wants the run's id";
        // Checked after the loop because --reason may stand anywhere on the line, even before the
        // command.
        if (config->review_action == "hide" && config->review_reason.empty())
            return "review hide wants --reason TEXT: the player's page shows it";
    }
    return "";
}

namespace {

// The service's --help: its commands, and every option with its default.
constexpr const char* HELP = R"(Usage: varnholt-ranking COMMAND [options]

The Varnholt world ranking: takes replays over HTTP, plays each with the
game's own rules in worker processes, and shows the board.

Commands:
  migrate   create or update the database's tables, then end
  serve     the HTTP service, and --workers worker processes beside it
  worker    one worker process (any number, on any machine that reaches
            the database)
  review list
            the accepted runs awaiting review, best first, flagged ones
            marked, with the numbers of their play
  review show RUN
            one run: its player, ticket, numbers, flags and review trail
  review approve RUN
            marks the run reviewed on the board
  review hide RUN --reason TEXT
            takes the run off the board; its player's page shows TEXT.
            Every approve and hide is kept in the review trail with the
            database's role, the operator's login and the time

Options (each also a "key = value" line of the config file):
  --config FILE               read settings from FILE first
  --database URL              PostgreSQL connection string or URL
                              (default: dbname=varnholt_ranking)
  --listen ADDRESS:PORT       where the HTTP service listens (127.0.0.1:8080)
  --service-role ROLE         the role serve and worker connect as, which
                              migrate lets read and write the tables' rows
                              and nothing more (varnholt-ranking)
  --workers N                 workers `serve` starts beside itself (2)
  --http-threads N            requests answered at once (32); client
                              connections are held apart from them
  --max-connections N         client connections held at once (1024),
  --address-connections N       from one address (32); one more is closed
                              at once (a trusted proxy's are not counted)
  --header-seconds N          a request's headers must arrive within N
                              seconds of its first byte (10),
  --body-seconds N              its body within N seconds after them (30);
                              else the answer is 408 and the connection ends
  --idle-seconds N            a kept-alive connection waits N seconds for
                              its next request (5),
  --requests-per-connection N   and is closed after N requests (100)
  --trusted-proxy ADDRESS[,ADDRESS...]
                              reverse proxies whose X-Forwarded-For is
                              believed: its last address is the player's,
                              for the rate limits and the log; a request
                              from one whose last address is none is
                              refused (400). Default: none
  --db-connections N          the service's connections to the database (8)
  --key-per-minute N          submissions per player key a minute (12),
  --key-burst N                 after a first burst of (30)
  --address-per-minute N      submissions per address a minute (120),
  --address-burst N             after a first burst of (240)
  --ticket-key-per-minute N   run tickets per player key a minute (6),
  --ticket-key-burst N          after a first burst of (10)
  --ticket-address-per-minute N
                              run tickets per address a minute (60),
  --ticket-address-burst N      after a first burst of (120)
  --address-cpu-ms-per-minute N
                              verification CPU time a minute per address
                              (6000 ms), each run charged what its length
                              will cost (2.5 us a frame, up to the longest
                              run the board takes); past it a submission
                              is answered 429 with Retry-After
  --key-cpu-ms-per-minute N     and per player key (6000 ms)
  --lease-seconds N           a claimed run goes back to the queue when its
                              worker has not answered in N seconds (60)
  --verify-cpu-ms N           CPU time one verification may take (10000);
                              past it the worker process is ended and
                              restarted, and the run is tried again (three
                              tries, then refused)
  --web DIR                   serve the browser edition (make web's
                              build-web/) at /play/; the folder is read
                              when the service starts. Default: none
  --help                      this text

Exit status: 0 done (or stopped by SIGINT or SIGTERM), 1 the database or the
address could not be used, 2 a wrong command line or config file.
)";

}  // namespace

// The text is a constant of the program, so the caller does not free it. It is written by hand and
// not made from keys(), so a new key or a changed default has to be entered there too.
const char* config_help() { return HELP; }
