// Helpers of bench/ranking.sh:
//   ranking_bench verify N FILE   verifies FILE N times in this one (warm)
//                                 process and prints the runs per second
//   ranking_bench ticketed FILE OUT
//                                 writes OUT: FILE's run naming a ticket of
//                                 32 zeros (format 3), and prints where that
//                                 ticket lies in OUT and, in hex, the seed
//                                 that makes FILE's generator, so that the
//                                 bench can store tickets for it and the load
//                                 generator name another in every submission
//   ranking_bench front PORT FILE TICKET-OFFSET SECONDS
//                                 holds 500 idle kept-alive connections, 100
//                                 that drip their headers and 100 that drip
//                                 their bodies (a byte a second each) from
//                                 127.0.0.2 to the service on 127.0.0.1:PORT,
//                                 opening each again whenever the service
//                                 closes it; meanwhile, for SECONDS, a fresh
//                                 client from 127.0.0.1 asks for GET /, GET
//                                 /api/v1/board and submits FILE (naming the
//                                 ticket of 4,000,000 + i under the key of
//                                 4,000,000 + i, both as 32 decimal digits, at
//                                 its i-th submission), one after another, and
//                                 the latencies of each are printed
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/chance.h"
#include "replay/replay_file.h"
#include "shell/verify.h"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int verify_rate(int count, const std::string& bytes) {
    Verdict verdict = verify_replay_bytes(bytes);  // the first call warms up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) verdict = verify_replay_bytes(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d verifications in %.2f s: %.1f runs/s on one core (%.2f ms each); verdict: %s\n", count, seconds,
                count / seconds, 1000.0 * seconds / count, verdict.line().c_str());
    return 0;
}

using Clock = std::chrono::steady_clock;

// A connection from `source` to 127.0.0.1:`port`, or -1.
int connect_from(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The clients that hold connections and give the service nothing to do.
class Holders {
public:
    enum Kind { IDLE, SLOW_HEADERS, SLOW_BODY, KINDS };

    Holders(int port, const std::string& key) : port_(port), key_(key) {}

    void run(const std::atomic<bool>& stop) {
        const int counts[KINDS] = {500, 100, 100};
        for (int kind = 0; kind < KINDS; ++kind)
            for (int i = 0; i < counts[kind]; ++i) held_.push_back(Held{-1, static_cast<Kind>(kind), Clock::now()});
        while (!stop) {
            const auto now = Clock::now();
            std::vector<pollfd> ready;
            std::vector<std::size_t> which;
            for (std::size_t i = 0; i < held_.size(); ++i) {
                Held& held = held_[i];
                if (held.fd < 0 && now >= held.next) open(&held);
                if (held.fd < 0) continue;
                if (held.kind != IDLE && now >= held.next) {
                    if (!send_all(held.fd, "x")) {
                        drop(&held);
                        continue;
                    }
                    held.next = now + std::chrono::seconds(1);
                }
                ready.push_back(pollfd{held.fd, POLLIN, 0});
                which.push_back(i);
            }
            poll(ready.data(), ready.size(), 50);
            for (std::size_t j = 0; j < ready.size(); ++j) {
                if ((ready[j].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                char buffer[4096];
                const ssize_t n = recv(ready[j].fd, buffer, sizeof buffer, 0);
                if (n <= 0) drop(&held_[which[j]]);
            }
        }
        for (const Held& held : held_)
            if (held.fd >= 0) close(held.fd);
    }

    int open_now(Kind kind) const {
        int count = 0;
        for (const Held& held : held_) count += held.kind == kind && held.fd >= 0 ? 1 : 0;
        return count;
    }
    long long closed_by_service(Kind kind) const { return closed_[kind]; }

private:
    struct Held {
        int fd;
        Kind kind;
        Clock::time_point next;  // the next byte (or, closed, the next attempt)
    };

    void open(Held* held) {
        held->fd = connect_from("127.0.0.2", port_);
        held->next = Clock::now() + std::chrono::seconds(1);
        if (held->fd < 0) return;
        std::string start;
        if (held->kind == IDLE) start = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (held->kind == SLOW_HEADERS) start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        if (held->kind == SLOW_BODY)
            start = "POST /api/v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Varnholt-Player: " + key_ +
                    "\r\nContent-Length: 60000\r\n\r\n";
        if (!send_all(held->fd, start)) drop(held);
    }

    // Closed by the service: open again, a moment later.
    void drop(Held* held) {
        close(held->fd);
        held->fd = -1;
        held->next = Clock::now() + std::chrono::milliseconds(100);
        ++closed_[held->kind];
    }

    int port_;
    std::string key_;
    std::vector<Held> held_;
    long long closed_[KINDS] = {0, 0, 0};
};

// One request on a connection of its own; the status (0: no answer) and
// the milliseconds from connecting to the whole answer.
int fresh_request(int port, const std::string& request, double* ms) {
    const auto start = Clock::now();
    const int fd = connect_from("127.0.0.1", port);
    if (fd < 0) return 0;
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    if (send_all(fd, request)) {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
    return std::atoi(answer.c_str() + 9);
}

void print_latencies(const char* what, std::vector<double> ms, int expected, int unexpected) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return (void)std::printf("   %-26s no answers\n", what);
    const auto at = [&ms](double share) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(share * static_cast<double>(ms.size())))];
    };
    std::printf("   %-26s %6zu answered %d: p50 %7.2f ms, p99 %7.2f ms, max %7.2f ms; %d other answers\n", what,
                ms.size(), expected, at(0.5), at(0.99), ms.back(), unexpected);
}

// The 32 decimal digits of `n`: a player key and a ticket's id alike.
std::string digits_of(long long n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032lld", n);
    return text;
}

int ticketed(const std::string& bytes, const char* out_path) {
    Replay replay;
    if (decode_replay(bytes.data(), bytes.size(), &replay) != ReplayRead::OK) return 1;
    replay.format_version = REPLAY_FORMAT_TICKETED;
    replay.ticket = std::string(32, '0');
    const std::string zeros = encode_replay(replay);
    replay.ticket = std::string(32, 'f');
    const std::string other = encode_replay(replay);
    std::size_t at = 0;
    while (at < zeros.size() && zeros[at] == other[at]) ++at;
    std::ofstream(out_path, std::ios::binary) << zeros;
    std::uint64_t words[2] = {0, 0};
    chance::seeding_of(replay.generator, &words[0], &words[1]);
    std::printf("%zu ", at);
    for (const std::uint64_t word : words)
        for (int i = 0; i < 8; ++i) std::printf("%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
    std::printf("\n");
    return 0;
}

constexpr long long FRONT_TICKETS = 4000000;  // the first ticket and key of the front part's submissions

int front(int port, const std::string& replay, std::size_t ticket_offset, int seconds) {
    // 700 connections and a few of our own.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (ticket_offset + 32 > replay.size()) return 1;
    Holders holders(port, "0123456789abcdef0123456789abcdef");
    std::atomic<bool> stop{false};
    std::thread holding([&holders, &stop] { holders.run(stop); });
    // Until the connections are held (a few seconds: a byte a second).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("   held from 127.0.0.2 as the measuring starts: %d idle, %d dripping headers, %d dripping bodies\n",
                holders.open_now(Holders::IDLE), holders.open_now(Holders::SLOW_HEADERS),
                holders.open_now(Holders::SLOW_BODY));
    struct Kind {
        const char* what;
        int expected;
        std::vector<double> ms;
        int unexpected = 0;
    };
    Kind kinds[3] = {{"GET /", 200, {}}, {"GET /api/v1/board", 200, {}}, {"POST /api/v1/runs", 202, {}}};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (long long i = 0; Clock::now() < end; ++i) {
        Kind& kind = kinds[i % 3];
        std::string request;
        if (i % 3 == 0) request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (i % 3 == 1) request = "GET /api/v1/board HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (i % 3 == 2) {
            std::string bytes = replay;
            const std::string key = digits_of(FRONT_TICKETS + i);
            bytes.replace(ticket_offset, key.size(), key);
            request =
                "POST /api/v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Varnholt-Player: " + key +
                "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
        }
        double ms = 0;
        if (fresh_request(port, request, &ms) == kind.expected)
            kind.ms.push_back(ms);
        else
            ++kind.unexpected;
    }
    std::printf(
        "   held as it ends: %d idle, %d dripping headers, %d dripping bodies; closed by the service meanwhile: "
        "%lld, %lld, %lld\n",
        holders.open_now(Holders::IDLE), holders.open_now(Holders::SLOW_HEADERS), holders.open_now(Holders::SLOW_BODY),
        holders.closed_by_service(Holders::IDLE), holders.closed_by_service(Holders::SLOW_HEADERS),
        holders.closed_by_service(Holders::SLOW_BODY));
    stop = true;
    holding.join();
    for (const Kind& kind : kinds) print_latencies(kind.what, kind.ms, kind.expected, kind.unexpected);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "verify" && argc == 4) return verify_rate(std::atoi(argv[2]), read_file(argv[3]));
    if (command == "ticketed" && argc == 4) return ticketed(read_file(argv[2]), argv[3]);
    if (command == "front" && argc == 6)
        return front(std::atoi(argv[2]), read_file(argv[3]), std::strtoul(argv[4], nullptr, 10), std::atoi(argv[5]));
    std::fprintf(stderr,
                 "usage: ranking_bench verify N FILE | ticketed FILE OUT | "
                 "front PORT FILE TICKET-OFFSET SECONDS\n");
    return 2;
}
