// Bare sockets for the front's tests (see raw_client.h).
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// Port 0 leaves the choice of port to the system; the connection's own end and free_port both ask
// for it this way.
sockaddr_in loopback(const std::string& address, int port) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &out.sin_addr);
    return out;
}

}  // namespace

RawConnection::RawConnection(const std::string& source, int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    const sockaddr_in from = loopback(source, 0);
    const sockaddr_in to = loopback("127.0.0.1", port);
    // Binding first fixes the source address the server sees. If either step fails, fd_ goes back
    // to -1, the value connected(), send, receive and the destructor all test.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // One call may take only part of the bytes, so each pass goes on from `sent`. MSG_NOSIGNAL
        // makes writing to a closed connection return an error; otherwise SIGPIPE could end the
        // test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

std::string RawConnection::receive(double seconds) {
    if (fd_ < 0 || closed_) return "";
    pollfd ready{fd_, POLLIN, 0};
    // A timeout leaves closed_ unset, so a later call can still get bytes.
    if (poll(&ready, 1, static_cast<int>(seconds * 1000)) <= 0) return "";
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // 0 is the orderly end and a negative result an error such as a reset. Both set closed_, after
    // which receive returns "" at once.
    if (n <= 0) {
        closed_ = true;
        return "";
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string RawConnection::receive_until_closed(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string out;
    while (!closed_ && std::chrono::steady_clock::now() < end) {
        // Each wait gets only the time left until `end`, so a server that drips bytes cannot
        // stretch the total.
        out += receive(std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
    }
    return out;
}

std::vector<RawAnswer> parse_answers(const std::string& bytes) {
    std::vector<RawAnswer> answers;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t head_end = bytes.find("\r\n\r\n", at);
        // Stops at an incomplete head or at bytes that do not start an answer, keeping the answers
        // already parsed.
        if (head_end == std::string::npos || bytes.compare(at, 5, "HTTP/") != 0) break;
        RawAnswer answer;
        answer.head = bytes.substr(at, head_end - at);
        // For "HTTP/1.1 200 OK" the number is read just after the first space, giving 200.
        answer.status = std::atoi(answer.head.c_str() + answer.head.find(' ') + 1);
        std::size_t length = 0;
        const std::size_t field = answer.head.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". Without that exact spelling the length stays 0
        // and the body is empty.
        if (field != std::string::npos) length = std::strtoul(answer.head.c_str() + field + 16, nullptr, 10);
        // substr stops at the end of `bytes`, so an answer cut short is kept with the part of its
        // body that came.
        answer.body = bytes.substr(head_end + 4, length);
        answers.push_back(answer);
        at = head_end + 4 + length;
    }
    return answers;
}

RawAnswer request_from(const std::string& source, int port, const std::string& request) {
    RawConnection connection(source, port);
    if (!connection.connected()) return RawAnswer{};
    connection.send(request);
    // Reading lasts until the server closes, so a request that leaves the connection open waits
    // out the 30 seconds.
    const std::vector<RawAnswer> answers = parse_answers(connection.receive_until_closed(30));
    return answers.empty() ? RawAnswer{} : answers.front();
}

std::string http_request(const std::string& method, const std::string& path, const std::string& headers,
                         const std::string& body) {
    std::string out = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    // A POST with an empty body still states "Content-Length: 0"; other methods then send no
    // length.
    if (!body.empty() || method == "POST") out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback("127.0.0.1", 0);
    socklen_t size = sizeof address;
    // bind picks the port and getsockname reads it back into `address`. The close below releases
    // it, so another process may take it before the caller does.
    const bool found = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    return found ? ntohs(address.sin_port) : 0;
}
