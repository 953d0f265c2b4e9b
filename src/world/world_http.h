// HTTP for the world ranking (world.h), on libcurl: the only file that
// knows libcurl. One request at a time per call; calls from several threads
// at once are safe.
#pragma once

#include <atomic>
#include <string>

namespace world_http {

constexpr long CONNECT_TIMEOUT_MS = 5000;          // a server that does not answer the call
constexpr long REQUEST_TIMEOUT_MS = 20000;         // a whole request and its answer
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 20;  // no answer of the server is longer

struct Reply {
    long status = 0;       // the HTTP status; 0 when no answer came
    std::string body;      // the answer's body (at most MAX_ANSWER_BYTES)
    int retry_after = -1;  // the Retry-After header in seconds, -1 when absent
    std::string failure;   // status 0: why, in words (no address, no key)
};

// "" when `url` is an http:// or https:// address libcurl can parse, with a
// host; otherwise why not.
std::string address_problem(const std::string& url);

// POSTs `body` as application/octet-stream with the player's key in its
// header. `cancel`, when given and set, cuts the request short (status 0).
Reply post_run(const std::string& url, const std::string& key, const std::string& body,
               const std::atomic<bool>* cancel);

// GETs `url` (JSON expected).
Reply get(const std::string& url, const std::atomic<bool>* cancel);

// The origin of the page the game runs in ("https://example.org"); "" for
// a program of its own.
std::string page_origin();

}  // namespace world_http
