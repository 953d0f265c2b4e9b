// A small world ranking server on 127.0.0.1 for the tests of the game's
// side: it answers what the test tells it and keeps every request it had.
// Requests for run tickets are kept apart (ticket_requests) and answered
// 404 unless the test gives them an answer of their own (answer_tickets).
#pragma once

#include <httplib.h>
// The resolver's header that httplib brings names a macro REFUSED.
#undef REFUSED

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorldPeer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string key;  // the X-Varnholt-Player header
        std::string content_type;
        std::string body;
    };
    // Answers one request: the status, the body (JSON) and the headers.
    using Answer = std::function<void(const Request& request, httplib::Response& response)>;

    explicit WorldPeer(Answer answer) : answer_(std::move(answer)) {
        auto handle = [this](const httplib::Request& in, httplib::Response& out) {
            Request request{in.method, in.path, in.get_header_value("X-Varnholt-Player"),
                            in.get_header_value("Content-Type"), in.body};
            Answer answer;
            {
                std::lock_guard<std::mutex> hold(lock_);
                const bool ticket = in.path == "/api/v1/tickets";
                (ticket ? ticket_requests_ : requests_).push_back(request);
                answer = ticket ? tickets_ : answer_;
            }
            if (answer)
                answer(request, out);
            else
                json(out, 404, R"({"error":"not found"})");
        };
        server_.Post(".*", handle);
        server_.Get(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WorldPeer() {
        server_.stop();
        thread_.join();
    }
    WorldPeer(const WorldPeer&) = delete;
    WorldPeer& operator=(const WorldPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    std::vector<Request> ticket_requests() const {
        std::lock_guard<std::mutex> hold(lock_);
        return ticket_requests_;
    }
    void answer_tickets(Answer answer) {
        std::lock_guard<std::mutex> hold(lock_);
        tickets_ = std::move(answer);
    }

    static void json(httplib::Response& response, int status, const std::string& body) {
        response.status = status;
        response.set_content(body, "application/json");
    }

private:
    Answer answer_;
    Answer tickets_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::vector<Request> ticket_requests_;
};

// A run id the peer hands out: 64 hex digits.
inline std::string peer_run_id(char digit = 'a') { return std::string(64, digit); }

// An address on 127.0.0.1 where nobody listens: a port bound a moment ago
// and let go, so a call there is refused at once.
inline std::string silent_address() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}
