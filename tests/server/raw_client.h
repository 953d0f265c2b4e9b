// A client of bare sockets for the front's tests: what no polite HTTP
// client sends (bytes dripped, requests pipelined, two lengths), from any
// loopback address (all of 127/8 reaches this machine), read back as bytes.
#pragma once

#include <string>
#include <vector>

class RawConnection {
public:
    // Connects from `source` (a 127.x.y.z address) to 127.0.0.1:`port`.
    RawConnection(const std::string& source, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the other side has closed (or reset) the connection.
    bool send(const std::string& bytes);
    // Waits up to `seconds` for bytes; "" when none came. Sets closed().
    std::string receive(double seconds);
    // Everything until the other side closes, up to `seconds` in all.
    std::string receive_until_closed(double seconds);
    // Whether receive saw the end of the connection.
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool closed_ = false;
};

struct RawAnswer {
    int status = 0;
    std::string head;  // the status line and headers
    std::string body;
};

// The answers in `bytes`, in order (each with a Content-Length).
std::vector<RawAnswer> parse_answers(const std::string& bytes);

// One request from `source`, on a connection of its own: the answer, or
// status 0 when none came.
RawAnswer request_from(const std::string& source, int port, const std::string& request);

// A request's bytes: `method` `path`, the extra header lines (each ending
// in \r\n), Connection: close, and the body with its length.
std::string http_request(const std::string& method, const std::string& path, const std::string& headers = "",
                         const std::string& body = "");

// A port that was free a moment ago on 127.0.0.1.
int free_port();
