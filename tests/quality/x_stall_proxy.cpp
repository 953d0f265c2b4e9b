// An X display that lets a client in and then stands still: a proxy in
// front of a real X server that passes on everything the client sends, but
// of the server's answers only the setup reply. Every request after the
// setup waits for ever, as on a server that hangs once it has let a client
// in. The first FREE connections (default 0) are served whole, as by a
// server that hangs only later: a client's first look finds it well.
//
//   x_stall_proxy PORT SERVER_SOCKET [FREE]
//
// Listens on 127.0.0.1:PORT (DISPLAY=127.0.0.1:N for PORT 6000+N) and
// connects each client to the X server's Unix socket SERVER_SOCKET
// (/tmp/.X11-unix/X99). Prints "ready" once it listens; runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One client and its connection to the server.
struct Link {
    int client = -1;
    int server = -1;
    std::string from_server;    // the server's bytes not yet passed on (or judged)
    bool setup_passed = false;  // the setup reply went to the client: nothing more will
    bool free = false;          // served whole
    bool big_endian = false;    // the client's byte order, from its first byte
    bool order_known = false;
};

int connect_server(const char* path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The setup reply's whole length, once its 8-byte head is in: the head says
// how many 4-byte units follow, in the client's byte order.
std::size_t setup_reply_length(const Link& link) {
    const auto* head = reinterpret_cast<const unsigned char*>(link.from_server.data());
    const unsigned units = link.big_endian ? (head[6] << 8) | head[7] : head[6] | (head[7] << 8);
    return 8 + 4 * static_cast<std::size_t>(units);
}

// Passes on what the client may still see; false when the client is gone.
bool pass_on(Link& link) {
    if (link.free) {
        const bool sent = send_all(link.client, link.from_server.data(), link.from_server.size());
        link.from_server.clear();
        return sent;
    }
    if (link.setup_passed) {
        link.from_server.clear();  // the display stands still: answers go nowhere
        return true;
    }
    if (link.from_server.size() < 8 || link.from_server.size() < setup_reply_length(link)) return true;
    link.setup_passed = true;
    return send_all(link.client, link.from_server.data(), setup_reply_length(link));
}

void close_link(Link& link) {
    if (link.client >= 0) ::close(link.client);
    if (link.server >= 0) ::close(link.server);
    link.client = link.server = -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: x_stall_proxy PORT SERVER_SOCKET [FREE]\n");
        return 2;
    }
    int free_connections = argc == 4 ? std::atoi(argv[3]) : 0;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        std::perror("x_stall_proxy: cannot listen");
        ::close(listener);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Link> links;
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const Link& link : links) {
            watched.push_back({link.client, POLLIN, 0});
            watched.push_back({link.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        if ((watched[0].revents & POLLIN) != 0) {
            Link link;
            link.client = ::accept(listener, nullptr, nullptr);
            link.server = connect_server(argv[2]);
            link.free = free_connections > 0;
            if (link.free) --free_connections;
            if (link.client >= 0 && link.server >= 0)
                links.push_back(link);
            else
                close_link(link);
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link& link = links[i];
            const short client_events = watched[1 + 2 * i].revents;
            const short server_events = watched[2 + 2 * i].revents;
            if ((client_events & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    close_link(link);
                    continue;
                }
                if (!link.order_known) {
                    link.big_endian = buffer[0] == 'B';
                    link.order_known = true;
                }
                if (!send_all(link.server, buffer, static_cast<std::size_t>(n))) close_link(link);
            }
            if (link.server >= 0 && (server_events & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    close_link(link);
                    continue;
                }
                link.from_server.append(buffer, static_cast<std::size_t>(n));
                if (!pass_on(link)) close_link(link);
            }
        }
        std::vector<Link> open;
        for (const Link& link : links)
            if (link.client >= 0) open.push_back(link);
        links.swap(open);
    }
}
