// The ranking service's HTTP front: one event thread holds every client
// connection (Boost.Asio on epoll, requests parsed by Boost.Beast), and a
// pool of handler threads answers the requests, which wait on the database.
// A connection costs a socket and a buffer, never a thread, so idle or slow
// clients cannot use up the handlers; and each request has deadlines of its
// own: its headers must arrive within `header_seconds` of its first byte and
// its body within `body_seconds` after them, however steadily they drip.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;  // as sent: "GET", "HEAD", "POST"...
    std::string path;    // the target up to its '?', %-decoded
    std::string query;   // after the '?', as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;                  // the connection's own address
    std::string client;                // the player's address: `peer`, or what a trusted proxy forwarded
    std::vector<std::string> matches;  // the route's pattern groups, [0] the whole path

    // The first header of that name (case-insensitive), or "".
    std::string header(const std::string& name) const;
    std::size_t header_count(const std::string& name) const;
    // The first query parameter of that name, %-decoded ('+' a space).
    bool has_param(const std::string& name) const;
    std::string param(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void set_header(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
    void set_content(std::string content, const std::string& type) {
        body = std::move(content);
        set_header("Content-Type", type);
    }
};

struct HttpFrontSettings {
    int handler_threads = 32;           // requests answered at once
    int max_connections = 1024;         // client connections held at once, in all
    int address_connections = 32;       // ... from one address (a trusted proxy's are not counted)
    int header_seconds = 10;            // a request's headers, from its first byte
    int body_seconds = 30;              // its body, after its headers
    int idle_seconds = 5;               // a kept-alive connection waiting for its next request
    int requests_per_connection = 100;  // then the connection is closed
    std::size_t body_limit = 65536;     // a longer body is refused with 413
    std::string body_limit_reason = "the body is too long";
    std::vector<std::string> trusted_proxies;  // addresses whose X-Forwarded-For is believed
};

// Answers one request; runs on a handler thread. A request no route takes
// is answered 404 by the service itself.
using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// Listens on host:port (port 0: any free one, which *port is then set to).
// Returns false, saying why on stderr, when the address cannot be used.
// Serves until stop() is called, logging one line per request on stderr.
class HttpFront {
public:
    HttpFront(HttpFrontSettings settings, HttpHandler handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    bool bind(const std::string& host, int* port);
    void run();   // until stop()
    void stop();  // from any thread

    class State;

private:
    std::unique_ptr<State> state_;
};

// The last address of the X-Forwarded-For values (each header's value a
// comma-separated list), or "" when the last one is no IPv4 or IPv6 address.
std::string last_forwarded_address(const std::vector<std::string>& values);

// A path and query as the request log shows them: the query's names
// without their values (a value may be anything the client put there), and
// every byte that is not plain printable ASCII written as %XX, so that a
// request is always one line.
std::string logged_target(const std::string& path, const std::string& query);
