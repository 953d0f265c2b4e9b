// HTTP for the world ranking on libcurl (see world_http.h).
//
// Every request speaks only HTTP or HTTPS, follows no redirect (the
// player's key must reach the server the settings name and no other), never
// prints what it sends, and is bounded in time and in the size of the
// answer it keeps.
#include "world/world_http.h"

#include "world/protocol.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#ifndef VARNHOLT_VERSION
// Must be a string literal, since it is joined to "Varnholt/" at compile time to form the
// User-Agent.
#define VARNHOLT_VERSION "unknown"
#endif

namespace world_http {

namespace {

constexpr const char* PROTOCOLS = "http,https";
constexpr long MAX_RETRY_AFTER_S = 86400;  // a longer wait is read as a day

// libcurl's global setup must not run in two threads at once on builds where it is not
// thread-safe, so the first caller does it and the others wait. Both perform and address_problem
// go through start_curl before touching libcurl.
std::once_flag curl_ready;

void start_curl() {
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the three callbacks share through their user pointer. It lives on perform's stack, which is
// enough because curl_easy_perform returns only when the transfer is over.
struct Exchange {
    Reply reply;
    const std::atomic<bool>* cancel = nullptr;
};

// Called once per piece of the body. The limit is tested before appending: with 1048000 bytes
// held, a piece of 576 just fits and one of 577 returns 0, which libcurl reports as a write error,
// so perform drops the whole answer.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    if (exchange->reply.body.size() + bytes > MAX_ANSWER_BYTES) return 0;  // ends the transfer
    exchange->reply.body.append(data, bytes);
    return bytes;
}

// "Retry-After: <seconds>" (an HTTP date is read as absent).
std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // libcurl's header data has no terminating zero; the copy gives strtol one to stop at.
    const std::string line(data, bytes);
    const std::string name = "retry-after:";
    if (line.size() > name.size() && curl_strnequal(line.c_str(), name.c_str(), name.size()) != 0) {
        char* stop = nullptr;
        // "Retry-After: 120" gives 120 and 100000 is cut to 86400. Where no digits are found, stop
        // stays at the start and retry_after keeps its -1.
        const long seconds = std::strtol(line.c_str() + name.size(), &stop, 10);
        if (stop != line.c_str() + name.size() && seconds >= 0)
            exchange->reply.retry_after = static_cast<int>(seconds < MAX_RETRY_AFTER_S ? seconds : MAX_RETRY_AFTER_S);
    }
    // Ignored headers must be reported as consumed too, or libcurl ends the transfer.
    return bytes;
}

// libcurl calls this during the transfer; a non-zero result aborts it, and perform then returns
// status 0.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* exchange = static_cast<const Exchange*>(user);
    return exchange->cancel != nullptr && exchange->cancel->load() ? 1 : 0;
}

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One request: `body` non-null makes it a POST of those bytes.
Reply perform(const std::string& url, const std::string* body, curl_slist* headers, const std::atomic<bool>* cancel) {
    start_curl();
    Exchange exchange;
    exchange.cancel = cancel;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        exchange.reply.failure = "no HTTP client";
        return exchange.reply;
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, PROTOCOLS);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // safe on a thread of its own
    // curl_easy_setopt is variadic and reads a long here, so the timeout constants must keep that
    // type.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, REQUEST_TIMEOUT_MS);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Varnholt/" VARNHOLT_VERSION);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    // Progress calls are off by default; without this line check_cancel would never run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (headers != nullptr) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (body != nullptr) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the body must outlive the transfer. The
        // explicit size lets a replay contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // A transfer can fail after part of an answer came, so status and body are reset: callers
        // never see half an answer.
        exchange.reply.status = 0;
        exchange.reply.body.clear();
        exchange.reply.failure = curl_easy_strerror(result);
        return exchange.reply;
    }
    // An HTTP error such as 404 still counts as a completed transfer, so its status and body are
    // returned with failure left empty.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.reply.status);
    return exchange.reply;
}

}  // namespace

std::string address_problem(const std::string& url) {
    start_curl();
    std::unique_ptr<CURLU, CurlFree> parsed(curl_url());
    if (!parsed) return "cannot be read";
    // With no flags libcurl guesses no scheme, so "example.org" alone fails here.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "is not a web address";
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "is not a web address";
    const std::string name = scheme;
    curl_free(scheme);
    if (name != "http" && name != "https") return "is not an http:// or https:// address";
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return "names no host";
    // Read before the string is freed on the next line.
    const bool no_host = host[0] == '\0';
    curl_free(host);
    return no_host ? "names no host" : "";
}

Reply post_run(const std::string& url, const std::string& key, const std::string& body,
               const std::atomic<bool>* cancel) {
    curl_slist* list = nullptr;
    for (const std::string& header :
         {std::string("Content-Type: application/octet-stream"), std::string("Accept: application/json"),
          std::string(world_protocol::PLAYER_HEADER) + ": " + key, std::string("Expect:")}) {
        // On failure the append returns null and leaves the old list intact, so it is held apart
        // from `list` to be freed.
        curl_slist* longer = curl_slist_append(list, header.c_str());
        if (longer == nullptr) {
            curl_slist_free_all(list);
            Reply reply;
            reply.failure = "out of memory";
            return reply;
        }
        list = longer;
    }
    // libcurl does not copy the header list; it has to live until perform returns.
    std::unique_ptr<curl_slist, CurlFree> headers(list);
    return perform(url, &body, headers.get(), cancel);
}

Reply get(const std::string& url, const std::atomic<bool>* cancel) {
    std::unique_ptr<curl_slist, CurlFree> headers(curl_slist_append(nullptr, "Accept: application/json"));
    return perform(url, nullptr, headers.get(), cancel);
}

std::string page_origin() { return ""; }

}  // namespace world_http
