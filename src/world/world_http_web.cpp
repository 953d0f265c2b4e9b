// HTTP for the world ranking in the browser: the page's own fetch (see
// world_http.h). The page's content security policy lets it reach its own
// origin only, where the ranking's service serves it. As on the desktop,
// no redirect is followed (the player's key goes to the address named and
// no other), nothing sent is printed, and the answer is bounded in time and
// in size. The game's stack waits for the answer (Asyncify): the browser has
// no threads for it, and a same-origin answer comes within a frame or two.
#include <emscripten.h>

#include "world/world_http.h"

namespace {

// 0 for an address the browser reads as http:// or https:// with a host; 1
// not an address, 2 another scheme, 3 no host.
// clang-format off
EM_JS(int, check_address, (const char* url), {
    var address;
    try {
        address = new URL(UTF8ToString(url));
    } catch (e) {
        return 1;
    }
    if (address.protocol !== "http:" && address.protocol !== "https:") return 2;
    return address.hostname === "" ? 3 : 0;
});
// clang-format on

// Sends the request and keeps the answer for take_answer. The HTTP
// status, or 0 with the reason kept instead; *retry_after is the
// Retry-After header in seconds (-1 when absent or a date).
// clang-format off
EM_ASYNC_JS(int, fetch_answer, (const char* url, const char* key, const char* body, int body_length,
                                 int* retry_after, int connect_ms, int request_ms, int max_bytes, int max_retry_s), {
    HEAP32[retry_after >> 2] = -1;
    var headers = {"Accept": "application/json"};
    var options = {method: body ? "POST" : "GET", headers: headers, redirect: "manual",
                   credentials: "same-origin", cache: "no-store"};
    if (body) {
        headers["Content-Type"] = "application/octet-stream";
        headers["X-Varnholt-Player"] = UTF8ToString(key);
        options.body = HEAPU8.slice(body, body + body_length);
    }
    var abort = new AbortController();
    options.signal = abort.signal;
    var timer = setTimeout(function() { abort.abort(); }, connect_ms + request_ms);
    try {
        var response = await fetch(UTF8ToString(url), options);
        if (response.type === "opaqueredirect") {
            Module.varnholtAnswer = "the server answered with a redirect, which is not followed";
            return 0;
        }
        var wait = response.headers.get("Retry-After");
        if (wait !== null && /^\s*[0-9]+\s*$/.test(wait))
            HEAP32[retry_after >> 2] = Math.min(parseInt(wait, 10), max_retry_s);
        var bytes = new Uint8Array(await response.arrayBuffer());
        if (bytes.length > max_bytes) {
            Module.varnholtAnswer = "the server's answer is too long";
            return 0;
        }
        Module.varnholtAnswer = bytes;
        return response.status;
    } catch (e) {
        Module.varnholtAnswer = abort.signal.aborted ? "no answer in time" : "the server cannot be reached";
        return 0;
    } finally {
        clearTimeout(timer);
    }
});
// clang-format on

// The kept answer: its length in bytes (the body, or the reason).
// clang-format off
EM_JS(int, answer_length, (), {
    var answer = Module.varnholtAnswer;
    return typeof answer === "string" ? lengthBytesUTF8(answer) : answer.length;
});
// clang-format on

// clang-format off
EM_JS(void, take_answer, (char* to, int length), {
    var answer = Module.varnholtAnswer;
    if (typeof answer === "string") {
        stringToUTF8(answer, to, length + 1);
    } else {
        HEAPU8.set(answer, to);
    }
    Module.varnholtAnswer = undefined;
});
// clang-format on

constexpr long MAX_RETRY_AFTER_S = 86400;  // a longer wait is read as a day

world_http::Reply perform(const std::string& url, const std::string& key, const std::string* body) {
    world_http::Reply reply;
    int retry_after = -1;
    reply.status =
        fetch_answer(url.c_str(), key.c_str(), body != nullptr ? body->data() : nullptr,
                     body != nullptr ? static_cast<int>(body->size()) : 0, &retry_after, world_http::CONNECT_TIMEOUT_MS,
                     world_http::REQUEST_TIMEOUT_MS, static_cast<int>(world_http::MAX_ANSWER_BYTES), MAX_RETRY_AFTER_S);
    reply.retry_after = retry_after;
    std::string answer(static_cast<std::size_t>(answer_length()) + 1, '\0');
    take_answer(answer.data(), static_cast<int>(answer.size()) - 1);
    answer.pop_back();
    if (reply.status == 0) {
        reply.failure = answer;
    } else {
        reply.body = answer;
    }
    return reply;
}

// The page's origin ("https://example.org"), written into `to`.
// clang-format off
EM_JS(void, origin_of_page, (char* to, int room), {
    var origin = typeof location !== "undefined" ? location.origin : "";
    stringToUTF8(origin === "null" ? "" : origin, to, room);
});
// clang-format on

}  // namespace

namespace world_http {

std::string address_problem(const std::string& url) {
    switch (check_address(url.c_str())) {
    case 0: return "";
    case 2: return "is not an http:// or https:// address";
    case 3: return "names no host";
    default: return "is not a web address";
    }
}

// `cancel` cannot cut a fetch short here: the game waits for it, and ends
// only after it.
Reply post_run(const std::string& url, const std::string& key, const std::string& body, const std::atomic<bool>*) {
    return perform(url, key, &body);
}

Reply get(const std::string& url, const std::atomic<bool>*) { return perform(url, std::string(), nullptr); }

std::string page_origin() {
    char origin[512] = "";
    origin_of_page(origin, sizeof origin);
    return origin;
}

}  // namespace world_http
