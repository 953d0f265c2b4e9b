// The world ranking, the game's side: the server's address, the player's
// key, and one replay sent and its verdict asked for (see world.h).
#include "platform/world.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/files.h"
#include "platform/places.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/world_files.h"
#include "platform/world_http.h"

namespace world {

namespace {

constexpr const char* RUNS_PATH = "/api/v1/runs";
constexpr int RUN_ID_DIGITS = 64;              // hex digits of the SHA-256 naming a run
constexpr std::size_t MAX_REASON_BYTES = 300;  // of a reason the server gives, as shown
constexpr int BUSY_WAIT_S = 5;                 // when a busy server names no wait
constexpr int FIRST_ASK_MS = 250;              // between two questions for a verdict, doubling
constexpr int LONGEST_ASK_MS = 2000;
constexpr std::size_t KEY_FILE_LIMIT = 256;         // a longer file is no key file
constexpr std::size_t SUBMIT_READ_LIMIT = 1 << 20;  // --submit reads no more of a file

using Clock = std::chrono::steady_clock;

// The length must match exactly and capitals fail, so an empty, cut or upper-case text is refused.
// Keys and run ids both pass through here before they are used.
bool is_hex(const std::string& text, std::size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The server's words as they may be shown on a terminal: no control bytes
// (an answer must not steer the terminal), and not too long.
std::string shown(const std::string& words) {
    // Cut first, so the loop below never walks more than MAX_REASON_BYTES of an answer. Bytes from
    // 0x80 up pass unchanged, which keeps UTF-8 letters readable.
    std::string text = words.substr(0, MAX_REASON_BYTES);
    for (char& c : text) {
        // Plain char may be signed; without the cast, a UTF-8 byte would be negative and count as
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

std::string runs_url(const std::string& server) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + RUNS_PATH;
}

// The answer's JSON object, or a null value when it is none.
nlohmann::json json_of(const std::string& body) {
    // The last argument turns exceptions off: text that is no JSON gives a discarded value, which
    // is no object and so becomes null below.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    return value.is_object() ? value : nlohmann::json();
}

// A missing field, one of another type and a null `object` all read as "", so callers need only
// one test for a useless answer.
std::string text_field(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::string();
    const auto field = object.find(name);
    return field != object.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// As text_field(), with 0 for whatever is missing or no integer; a fraction such as 1.5 counts as
// no integer too.
long number_field(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return 0;
    const auto field = object.find(name);
    return field != object.end() && field->is_number_integer() ? field->get<long>() : 0;
}

bool is_status(const std::string& status) { return status == "pending" || status == "accepted" || status == "refused"; }

// Status 0 stands for no HTTP answer at all, and only then is `failure` shown.
std::string no_answer(const world_http::Reply& reply) {
    if (reply.status == 0) return "cannot reach the server (" + reply.failure + ")";
    return "the server answered " + std::to_string(reply.status);
}

// A fresh key: 128 bits from the system's source of random numbers.
bool new_key(std::string* key) {
    try {
        // std::random_device throws when the system's source cannot be used; the catch turns that
        // into false, and `key` may then hold only part of a key.
        std::random_device source;
        static const char* DIGITS = "0123456789abcdef";
        key->clear();
        for (int word = 0; word < PLAYER_KEY_DIGITS / 8; ++word) {
            // Each word gives eight digits, lowest four bits first: 0x1234ABCD is appended as
            // "dcba4321".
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
    // Works on a copy, so `key` is untouched unless the whole text is a key. Several line ends, or
    // those of another system, are accepted; a blank before or after the digits is not.
    std::string digits = text;
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
    if (!is_hex(digits, PLAYER_KEY_DIGITS)) return false;
    *key = digits;
    return true;
}

bool read_key(const std::string& path, std::string* key, std::string* problem) {
    std::string text;
    if (files::read_whole(path.c_str(), &text, KEY_FILE_LIMIT) != 0) {
        *problem = "the player key file " + path + " cannot be read";
        return false;
    }
    // A damaged file is reported and never replaced, because a new key written over it would lose
    // the old one for good.
    if (!key_in(text, key)) {
        *problem = "the player key file " + path + " is damaged (it is kept; move it away to make a new key)";
        return false;
    }
    return true;
}

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Negative once the deadline has passed, and 0 during the last part of a millisecond, since the
// cast cuts towards zero.
long ms_left(Clock::time_point deadline) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

// The result is the end of a sentence whose start the caller supplies, as in "the world ranking
// server in the settings is too long"; "" means no problem was found.
std::string server_problem(const std::string& url) {
    if (url.size() > MAX_SERVER_URL) return "is too long";
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return "holds a blank or a byte no address holds";
    }
    // runs_url() appends its path at the end of the address, where a query or fragment would
    // swallow it.
    if (url.find_first_of("?#") != std::string::npos) return "has a query or a fragment";
    return world_http::address_problem(url);
}

std::string player_key_path() { return places::player_key_file(); }

bool player_key(const std::string& path, std::string* key, std::string* problem) {
    if (path.empty()) {
        *problem = "no place for the player key (neither XDG_DATA_HOME nor HOME is an absolute path)";
        return false;
    }
    // A link to nothing also counts as present, so it ends as an unreadable key file and no new
    // key is made in its place.
    if (world_files::present(path)) return read_key(path, key, problem);
    std::string made;
    if (!new_key(&made)) {
        *problem = "no random numbers for a player key";
        return false;
    }
    if (!world_files::make_private_folders(files::folder_of(path))) {
        *problem = "the folder of the player key file " + path + " cannot be made";
        return false;
    }
    // `key` is set only once the file is made, so no key is handed out that the next run could not
    // find again. When another copy wins the race, `made` is dropped and the stored key is read,
    // so both copies use the same one.
    switch (world_files::make_private_file(path, made + "\n")) {
    case world_files::Made::MADE: *key = made; return true;
    case world_files::Made::EXISTS: return read_key(path, key, problem);  // another copy made it first
    case world_files::Made::FAILED: break;
    }
    *problem = "the player key file " + path + " cannot be made";
    return false;
}

// Sends once and never waits; the callers decide what to do about BUSY. A status without a branch
// of its own, and a success whose body makes no sense, leave `outcome` at its initial value and
// set only the reason.
Sent send_run(const std::string& server, const std::string& key, const std::string& bytes,
              const std::atomic<bool>* cancel) {
    Sent sent;
    const world_http::Reply reply = world_http::post_run(runs_url(server), key, bytes, cancel);
    const nlohmann::json answer = json_of(reply.body);
    if (reply.status == 200 || reply.status == 201 || reply.status == 202) {
        sent.id = text_field(answer, "id");
        sent.status = text_field(answer, "status");
        // The status code alone is not enough, since any web server may answer 200 to a post. The
        // id is checked because it later becomes part of an address and of a message.
        if (is_hex(sent.id, RUN_ID_DIGITS) && is_status(sent.status)) {
            sent.outcome = Sent::Outcome::TAKEN;
        } else {
            sent.reason = "the server's answer is not the world ranking's";
        }
    } else if (reply.status == 400) {
        // REFUSED is final: the sender removes such a replay from the outbox, so it must not stand
        // for a passing trouble.
        sent.outcome = Sent::Outcome::REFUSED;
        sent.reason = text_field(answer, "error");
        if (sent.reason.empty()) sent.reason = "not a replay";
    } else if (reply.status == 413) {
        sent.outcome = Sent::Outcome::REFUSED;
        sent.reason = "larger than the server takes";
    } else if (reply.status == 429 || reply.status == 503) {
        sent.outcome = Sent::Outcome::BUSY;
        // A negative retry_after means the server named no wait. A named 0 is kept, and the
        // callers raise it to at least one second.
        sent.retry_after = reply.retry_after >= 0 ? reply.retry_after : BUSY_WAIT_S;
        sent.reason = reply.status == 429 ? "the server asks to send less often" : "the server is busy";
    } else {
        sent.reason = no_answer(reply);
    }
    // Every branch ends here, so no text from the server leaves this function without passing
    // through shown().
    sent.reason = shown(sent.reason);
    return sent;
}

Verdict run_verdict(const std::string& server, const std::string& id) {
    Verdict verdict;
    // Checked before the address is built, so nothing but 64 hex digits can be added to the path.
    if (!is_hex(id, RUN_ID_DIGITS)) {
        verdict.reason = "no such run";
        return verdict;
    }
    const world_http::Reply reply = world_http::get(runs_url(server) + "/" + id, nullptr);
    const nlohmann::json answer = json_of(reply.body);
    const std::string status = text_field(answer, "status");
    // Three failures share this branch: a 404, a 200 whose body holds no known status, and
    // everything else, which no_answer() words.
    if (reply.status != 200 || !is_status(status)) {
        verdict.reason = reply.status == 404 ? "the server does not know the run" : no_answer(reply);
        if (reply.status == 200) verdict.reason = "the server's answer is not the world ranking's";
        return verdict;
    }
    if (status == "pending") {
        verdict.outcome = Verdict::Outcome::PENDING;
    } else if (status == "accepted") {
        verdict.outcome = Verdict::Outcome::ACCEPTED;
        verdict.rank = number_field(answer, "rank");
        verdict.of = number_field(answer, "of");
    } else {
        verdict.outcome = Verdict::Outcome::REFUSED;
        verdict.reason = shown(text_field(answer, "reason"));
        if (verdict.reason.empty()) verdict.reason = "no reason given";
    }
    return verdict;
}

// One deadline covers both halves, waiting out a busy server and asking for the verdict. The
// calling thread sleeps in here, and nothing can cancel it.
Verdict submit_run(const std::string& server, const std::string& key, const std::string& bytes, int wait_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    Verdict verdict;
    Sent sent = send_run(server, key, bytes);
    while (sent.outcome == Sent::Outcome::BUSY) {
        // Gives up at once when the wait asked for would pass the deadline: with 4000 ms left and
        // 5 s asked, it returns "try again in 5 s" without sleeping.
        if (ms_left(deadline) < sent.retry_after * 1000L) {
            verdict.reason = sent.reason + "; try again in " + std::to_string(sent.retry_after) + " s";
            return verdict;
        }
        // At least one second, or a server that names 0 would be sent the same replay again
        // without a pause.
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
    // Asks at least once, even when sending used up the time. A failed question does not end the
    // loop, so a short loss of the connection costs one try. The pauses run 250, 500, 1000, then
    // 2000 ms.
    for (;;) {
        verdict = run_verdict(server, sent.id);
        if (verdict.outcome == Verdict::Outcome::ACCEPTED || verdict.outcome == Verdict::Outcome::REFUSED)
            return verdict;
        if (ms_left(deadline) <= 0) break;
        // Cut to the time left, so that one last question falls at about the deadline: with 300 ms
        // left and a pause of 1000, it sleeps 300. The floor of 1 is for time running out since
        // the check above.
        sleep_ms(std::min<long>(pause, std::max(ms_left(deadline), 1L)));
        pause = std::min(pause * 2, LONGEST_ASK_MS);
    }
    // A last question that failed adds its reason in brackets; a run still pending has none to
    // add.
    const std::string last = verdict.outcome == Verdict::Outcome::PENDING ? "" : " (" + verdict.reason + ")";
    verdict.outcome = Verdict::Outcome::UNKNOWN;
    verdict.reason = "no verdict within " + std::to_string(wait_ms / 1000) + " s" + last + "; the run is " + sent.id +
                     " on the server";
    return verdict;
}

}  // namespace world

namespace platform {

// The checks run from the file to the settings to the key, so no key is made for an unreadable
// file or when no usable server is set. Early returns other than the first leave `outcome` at its
// initial value and give only a reason.
WorldVerdict submit_replay(const char* path) {
    WorldVerdict result;
    std::string bytes;
    if (files::read_whole(path, &bytes, world::SUBMIT_READ_LIMIT) != 0) {
        result.outcome = WORLD_NOT_READ;
        result.reason = std::string("cannot read ") + path;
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
    // The problem is written straight into `result.reason`, so it needs no copying on failure.
    if (!world::player_key(world::player_key_path(), &key, &result.reason)) return result;
    const world::Verdict verdict = world::submit_run(server, key, bytes, world::VERDICT_WAIT_MS);
    result.reason = verdict.reason;
    // A verdict neither accepted nor refused changes no outcome here; its reason, copied above,
    // tells what happened.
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
