// The world ranking, the game's side: the server's address, the player's
// key, and one replay sent and its verdict asked for (see world.h).
#include "world/world.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <thread>
#include <utility>

#include "os/files.h"
#include "os/places.h"
#include "os/private_files.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "world/protocol.h"
#include "world/world_http.h"

namespace world {

namespace {

constexpr const char* RUNS_PATH = world_protocol::RUNS_PATH;
constexpr int RUN_ID_DIGITS = 64;  // hex digits of the SHA-256 naming a run
// The server's answers are one flat object (the board's own fields at most
// one level down): an answer nested deeper is no answer of the server's,
// and is not read further.
constexpr int MAX_ANSWER_DEPTH = 16;
constexpr std::int64_t MAX_BOARD = std::numeric_limits<std::int32_t>::max();  // players on a board
constexpr int BUSY_WAIT_S = 5;                                                // when a busy server names no wait
constexpr int FIRST_ASK_MS = 250;  // between two questions for a verdict, doubling
constexpr int LONGEST_ASK_MS = 2000;
constexpr std::size_t KEY_FILE_LIMIT = 256;         // a longer file is no key file
constexpr std::size_t SUBMIT_READ_LIMIT = 1 << 20;  // --submit reads no more of a file

using Clock = std::chrono::steady_clock;

bool is_hex(const std::string& text, std::size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string url_of(const std::string& server, const char* path) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

std::string runs_url(const std::string& server) { return url_of(server, RUNS_PATH); }

// The fields of a server's answer: the members of its one JSON object, each
// a text, a whole number or something else. Read by nlohmann-json's SAX
// parser, which keeps no tree: nothing is built of what lies deeper than
// the object's own members, and nothing past MAX_ANSWER_DEPTH is read at
// all, so that no shape of an answer costs more than its length.
class Answer {
public:
    // The answer in `body`; one with no field when it is no JSON object, or
    // nests deeper than MAX_ANSWER_DEPTH.
    static Answer of(const std::string& body) {
        Answer answer;
        bool read = false;
        try {
            read = nlohmann::json::sax_parse(body, &answer);
        } catch (const std::exception&) {
            read = false;
        }
        if (!read) answer.fields_.clear();
        return answer;
    }

    // The text field `name`; "" when there is none.
    std::string text(const char* name) const {
        const auto field = fields_.find(name);
        return field != fields_.end() && field->second.kind == Kind::TEXT ? field->second.words : std::string();
    }
    // The field `name` when it is a whole number (not a text, not a
    // fraction, nothing past 64 bits).
    bool whole(const char* name, std::int64_t* value) const {
        const auto field = fields_.find(name);
        if (field == fields_.end() || field->second.kind != Kind::WHOLE) return false;
        *value = field->second.number;
        return true;
    }

    // The parser's events (nlohmann::json_sax): a false one ends the reading.
    using Json = nlohmann::json;
    bool null() { return value(Field{}); }
    bool boolean(bool /*unused*/) { return value(Field{}); }
    bool number_integer(Json::number_integer_t number) { return value(Field{Kind::WHOLE, {}, number}); }
    bool number_unsigned(Json::number_unsigned_t number) {
        if (number > static_cast<Json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return value(Field{});
        return value(Field{Kind::WHOLE, {}, static_cast<std::int64_t>(number)});
    }
    bool number_float(Json::number_float_t /*unused*/, const Json::string_t& /*unused*/) { return value(Field{}); }
    bool string(Json::string_t& text) { return value(Field{Kind::TEXT, std::move(text), 0}); }
    bool binary(Json::binary_t& /*unused*/) { return value(Field{}); }
    bool start_object(std::size_t /*unused*/) { return open(); }
    bool key(Json::string_t& name) {
        if (depth_ == 1) key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*unused*/) { return depth_ > 0 && open(); }  // an answer is an object
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*unused*/, const std::string& /*unused*/, const Json::exception& /*unused*/) {
        return false;
    }

private:
    enum class Kind { OTHER, TEXT, WHOLE };
    struct Field {
        Kind kind = Kind::OTHER;
        // Read through the map's iterators, which cppcheck does not follow.
        // cppcheck-suppress unusedStructMember
        std::string words;
        std::int64_t number = 0;
    };

    // A value: kept when it is one of the object's own members; a value
    // standing alone is no answer.
    bool value(Field field) {
        if (depth_ == 0) return false;
        if (depth_ == 1) fields_[key_] = std::move(field);
        return true;
    }
    bool open() {
        if (depth_ > 0 && !value(Field{})) return false;
        return ++depth_ <= MAX_ANSWER_DEPTH;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::string key_;
    std::map<std::string, Field> fields_;
};

bool is_status(const std::string& status) {
    return status == world_protocol::STATUS_PENDING || status == world_protocol::STATUS_ACCEPTED ||
           status == world_protocol::STATUS_REFUSED;
}

// The length of the UTF-8 character at `at` of `text`, with its code point
// in `code`; 0 when the bytes there are no UTF-8 (a stray continuation, a
// cut or overlong sequence, a surrogate, past U+10FFFF).
std::size_t utf8_length(const std::string& text, std::size_t at, char32_t* code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        *code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        *code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        *code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80) return 0;
        *code = (*code << 6) | (next & 0x3Fu);
    }
    if (*code < least || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
    return length;
}

// A character that would steer the terminal or the text around it rather
// than be shown: the C0 and C1 controls and DEL, the line and paragraph
// separators, and the marks that turn or isolate the text's direction.
bool steers_terminal(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string no_answer(const world_http::Reply& reply) {
    if (reply.status == 0) return "cannot reach the server (" + reply.failure + ")";
    return "the server answered " + std::to_string(reply.status);
}

// A fresh key: 128 bits from the system's source of random numbers.
bool new_key(std::string* key) {
    try {
        std::random_device source;
        static const char* DIGITS = "0123456789abcdef";
        key->clear();
        for (int word = 0; word < PLAYER_KEY_DIGITS / 8; ++word) {
            std::uint32_t bits = source();
            for (int digit = 0; digit < 8; ++digit, bits >>= 4) key->push_back(DIGITS[bits & 0xF]);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The key in a key file's text: 32 lowercase hex digits and a line end.
bool key_in(const std::string& text, std::string* key) {
    std::string digits = text;
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
    if (!is_hex(digits, PLAYER_KEY_DIGITS)) return false;
    *key = digits;
    return true;
}

bool read_key(const std::string& path, std::string* key, std::string* problem) {
    std::string text;
    if (files::read_whole(path.c_str(), &text, KEY_FILE_LIMIT) != 0) {
        *problem = "the player key file " + platform::shown_path(path) + " cannot be read";
        return false;
    }
    if (!key_in(text, key)) {
        *problem = "the player key file " + platform::shown_path(path) +
                   " is damaged (it is kept; move it away to make a new key)";
        return false;
    }
    return true;
}

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long ms_left(Clock::time_point deadline) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

std::string shown(const std::string& words) {
    std::string text;
    for (std::size_t at = 0; at < words.size();) {
        char32_t code = 0;
        std::size_t length = utf8_length(words, at, &code);
        const bool hidden = length == 0 || steers_terminal(code);
        if (length == 0) length = 1;  // a byte that is no UTF-8 is shown as one '?'
        if (text.size() + (hidden ? 1 : length) > MAX_SHOWN_BYTES) break;
        if (hidden) {
            text += '?';
        } else {
            text.append(words, at, length);
        }
        at += length;
    }
    return text;
}

std::string server_problem(const std::string& url) {
    if (url.size() > MAX_SERVER_URL) return "is too long";
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return "holds a blank or a byte no address holds";
    }
    if (url.find_first_of("?#") != std::string::npos) return "has a query or a fragment";
    return world_http::address_problem(url);
}

std::string page_server() { return world_http::page_origin(); }

std::string player_key_path() { return places::player_key_file(); }

bool player_key(const std::string& path, std::string* key, std::string* problem) {
    if (path.empty()) {
        *problem = "no place for the player key (neither XDG_DATA_HOME nor HOME is an absolute path)";
        return false;
    }
    if (private_files::present(path)) return read_key(path, key, problem);
    std::string made;
    if (!new_key(&made)) {
        *problem = "no random numbers for a player key";
        return false;
    }
    if (!private_files::make_private_folders(files::folder_of(path))) {
        *problem = "the folder of the player key file " + platform::shown_path(path) + " cannot be made";
        return false;
    }
    switch (private_files::make_private_file(path, made + "\n")) {
    case private_files::Made::MADE: *key = made; return true;
    case private_files::Made::EXISTS: return read_key(path, key, problem);  // another copy made it first
    case private_files::Made::FAILED: break;
    }
    *problem = "the player key file " + platform::shown_path(path) + " cannot be made";
    return false;
}

Sent send_run(const std::string& server, const std::string& key, const std::string& bytes,
              const std::atomic<bool>* cancel) {
    Sent sent;
    const world_http::Reply reply = world_http::post_run(runs_url(server), key, bytes, cancel);
    const Answer answer = Answer::of(reply.body);
    if (reply.status == 200 || reply.status == 201 || reply.status == 202) {
        sent.id = answer.text("id");
        sent.status = answer.text("status");
        if (is_hex(sent.id, RUN_ID_DIGITS) && is_status(sent.status)) {
            sent.outcome = Sent::Outcome::TAKEN;
        } else {
            sent.reason = "the server's answer is not the world ranking's";
        }
    } else if (reply.status == 409 && is_hex(answer.text("id"), RUN_ID_DIGITS)) {
        // The run stands on the board already (sent before, its answer lost).
        sent.id = answer.text("id");
        sent.status = "accepted";
        sent.outcome = Sent::Outcome::TAKEN;
    } else if (reply.status == 400 || reply.status == 403) {
        // Not a replay, or a run the board does not take (its ticket, its length).
        sent.outcome = Sent::Outcome::REFUSED;
        sent.reason = answer.text("error");
        if (sent.reason.empty()) sent.reason = "not a replay";
    } else if (reply.status == 413) {
        sent.outcome = Sent::Outcome::REFUSED;
        sent.reason = "larger than the server takes";
    } else if (reply.status == 429 || reply.status == 503) {
        sent.outcome = Sent::Outcome::BUSY;
        sent.retry_after = reply.retry_after >= 0 ? reply.retry_after : BUSY_WAIT_S;
        sent.reason = reply.status == 429 ? "the server asks to send less often" : "the server is busy";
    } else {
        sent.reason = no_answer(reply);
    }
    sent.reason = shown(sent.reason);
    return sent;
}

bool fetch_ticket(const std::string& server, const std::string& key, std::int64_t now, run_ticket::Ticket* ticket,
                  std::string* problem, const std::atomic<bool>* cancel) {
    const world_http::Reply reply =
        world_http::post_run(url_of(server, world_protocol::TICKETS_PATH), key, std::string(), cancel);
    if (reply.status != 201) {
        *problem = reply.status == 429 ? "the server gives no more tickets now" : no_answer(reply);
        return false;
    }
    const Answer answer = Answer::of(reply.body);
    std::string seed;
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
    const std::string id = answer.text("ticket");
    // A validity of a day at most, whatever the server says.
    if (!is_hex(id, 2 * world_protocol::TICKET_ID_BYTES) ||
        !is_hex(answer.text("seed"), 2 * world_protocol::TICKET_SEED_BYTES) || !answer.whole("issued_at", &issued_at) ||
        !answer.whole("expires_at", &expires_at) || expires_at <= issued_at) {
        *problem = "the server's answer is not the world ranking's";
        return false;
    }
    for (std::size_t i = 0; i < answer.text("seed").size(); i += 2)
        seed.push_back(static_cast<char>(std::stoi(answer.text("seed").substr(i, 2), nullptr, 16)));
    ticket->id = id;
    ticket->seed = seed;
    ticket->expires_at = now + std::min<std::int64_t>(expires_at - issued_at, world_protocol::TICKET_VALID_SECONDS);
    return true;
}

Verdict run_verdict(const std::string& server, const std::string& id) {
    Verdict verdict;
    if (!is_hex(id, RUN_ID_DIGITS)) {
        verdict.reason = "no such run";
        return verdict;
    }
    const world_http::Reply reply = world_http::get(runs_url(server) + "/" + id, nullptr);
    const Answer answer = Answer::of(reply.body);
    const std::string status = answer.text("status");
    if (reply.status != 200) {
        verdict.reason = reply.status == 404 ? "the server does not know the run" : no_answer(reply);
        return verdict;
    }
    std::int64_t rank = 0;
    std::int64_t of = 0;
    if (status == world_protocol::STATUS_PENDING) {
        verdict.outcome = Verdict::Outcome::PENDING;
    } else if (status == world_protocol::STATUS_ACCEPTED && answer.whole("rank", &rank) && answer.whole("of", &of) &&
               rank >= 1 && rank <= of && of <= MAX_BOARD) {
        // A place the board can have: 1 to the players it has.
        verdict.outcome = Verdict::Outcome::ACCEPTED;
        verdict.rank = static_cast<long>(rank);
        verdict.of = static_cast<long>(of);
    } else if (status == world_protocol::STATUS_REFUSED) {
        verdict.outcome = Verdict::Outcome::REFUSED;
        verdict.reason = shown(answer.text("reason"));
        if (verdict.reason.empty()) verdict.reason = "no reason given";
    } else {
        verdict.outcome = Verdict::Outcome::FOREIGN;
        verdict.reason = "the server's answer is not the world ranking's";
    }
    return verdict;
}

Verdict submit_run(const std::string& server, const std::string& key, const std::string& bytes, int wait_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    Verdict verdict;
    Sent sent = send_run(server, key, bytes);
    while (sent.outcome == Sent::Outcome::BUSY) {
        if (ms_left(deadline) < sent.retry_after * 1000L) {
            verdict.reason = sent.reason + "; try again in " + std::to_string(sent.retry_after) + " s";
            return verdict;
        }
        sleep_ms(std::max(sent.retry_after, 1) * 1000L);
        sent = send_run(server, key, bytes);
    }
    if (sent.outcome == Sent::Outcome::REFUSED) {
        verdict.outcome = Verdict::Outcome::REFUSED;
        verdict.reason = sent.reason;
        return verdict;
    }
    if (sent.outcome != Sent::Outcome::TAKEN) {
        verdict.reason = sent.reason;
        return verdict;
    }
    // Taken: ask until the server has played it (a 404 would mean it lost it).
    int pause = FIRST_ASK_MS;
    for (;;) {
        verdict = run_verdict(server, sent.id);
        if (verdict.outcome == Verdict::Outcome::ACCEPTED || verdict.outcome == Verdict::Outcome::REFUSED)
            return verdict;
        // A server that answers what the world ranking never says is not
        // asked again.
        if (verdict.outcome == Verdict::Outcome::FOREIGN || ms_left(deadline) <= 0) break;
        sleep_ms(std::min<long>(pause, std::max(ms_left(deadline), 1L)));
        pause = std::min(pause * 2, LONGEST_ASK_MS);
    }
    const std::string the_run = "; the run is " + sent.id + " on the server";
    if (verdict.outcome == Verdict::Outcome::FOREIGN) {
        verdict.outcome = Verdict::Outcome::UNKNOWN;
        verdict.reason = "no verdict: " + verdict.reason + the_run;
        return verdict;
    }
    const std::string last = verdict.outcome == Verdict::Outcome::PENDING ? "" : " (" + verdict.reason + ")";
    verdict.outcome = Verdict::Outcome::UNKNOWN;
    verdict.reason = "no verdict within " + std::to_string(wait_ms / 1000) + " s" + last + the_run;
    return verdict;
}

}  // namespace world

namespace platform {

WorldVerdict submit_replay(const char* path) {
    WorldVerdict result;
    std::string bytes;
    if (files::read_whole(path, &bytes, world::SUBMIT_READ_LIMIT) != 0) {
        result.outcome = WORLD_NOT_READ;
        result.reason = "cannot read " + platform::shown_path(path);
        return result;
    }
    const std::string server = settings::load(settings::file_path()).values.world_server;
    if (server.empty()) {
        result.reason = "no world ranking server is set ([world] server in " + settings::file_path() + ")";
        return result;
    }
    const std::string problem = world::server_problem(server);
    if (!problem.empty()) {
        result.reason = "the world ranking server in the settings " + problem;
        return result;
    }
    std::string key;
    if (!world::player_key(world::player_key_path(), &key, &result.reason)) return result;
    const world::Verdict verdict = world::submit_run(server, key, bytes, world::VERDICT_WAIT_MS);
    result.reason = verdict.reason;
    if (verdict.outcome == world::Verdict::Outcome::ACCEPTED) {
        result.outcome = WORLD_ACCEPTED;
        result.rank = verdict.rank;
        result.of = verdict.of;
    } else if (verdict.outcome == world::Verdict::Outcome::REFUSED) {
        result.outcome = WORLD_REFUSED;
    }
    return result;
}

}  // namespace platform
