// The service behind Debian's nginx, as docs/ranking-scale.md deploys it:
// with --trusted-proxy naming nginx's address, two players behind the proxy
// are two addresses to the rate limits, and what a player writes in its own
// X-Forwarded-For changes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "ranking_harness.h"
#include "raw_client.h"
#include "replay/replay_file.h"

namespace {

// nginx in the foreground of the test: its config, pid file, logs and
// temporary files in a folder of its own, on a free port of 127.0.0.1.
class Nginx {
public:
    Nginx(const std::string& folder, int service_port) : folder_(folder) {
        for (int attempt = 0; attempt < 5 && !ready(); ++attempt) start(service_port);
    }
    ~Nginx() { stop(); }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    int port() const { return port_; }
    bool running() const { return pid_ > 0; }

private:
    void start(int service_port) {
        stop();
        port_ = free_port();
        std::ofstream config(folder_ + "/nginx.conf");
        config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
               << "pid " << folder_ << "/nginx.pid;\nerror_log " << folder_ << "/error.log;\n"
               << "events { worker_connections 64; }\n"
               << "http {\n  access_log " << folder_ << "/access.log;\n"
               << "  client_body_temp_path " << folder_ << "/body;\n  proxy_temp_path " << folder_ << "/proxy;\n"
               << "  fastcgi_temp_path " << folder_ << "/fastcgi;\n  uwsgi_temp_path " << folder_ << "/uwsgi;\n"
               << "  scgi_temp_path " << folder_ << "/scgi;\n"
               << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    location / {\n"
               << "      proxy_pass http://127.0.0.1:" << service_port << ";\n"
               << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
               << "      proxy_set_header Host $host;\n    }\n  }\n}\n";
        config.close();
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/sbin/nginx", "nginx", "-p", folder_.c_str(), "-e", (folder_ + "/error.log").c_str(), "-c",
                  (folder_ + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once it answers (a port taken meanwhile ends it: another port).
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            RawConnection probe("127.0.0.1", port_);
            if (probe.connected()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    bool ready() const { return pid_ > 0; }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = 0;
};

int port_of(const RankingServer& server) { return std::atoi(server.url().c_str() + server.url().rfind(':') + 1); }

TEST(RankingProxy, TwoPlayersBehindNginxAreLimitedApart) {
    ASSERT_EQ(access("/usr/sbin/nginx", X_OK), 0) << "nginx is not installed (apt-get install nginx)";
    RankingServer server;
    server.start({"--workers", "0", "--trusted-proxy", "127.0.0.1", "--address-burst", "2", "--address-per-minute", "1",
                  "--key-burst", "100"});
    const std::string folder = server.folder() + "/../nginx";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    Nginx nginx(folder, port_of(server));
    ASSERT_TRUE(nginx.running()) << "nginx did not start; see " << folder << "/error.log";

    const std::string bytes = source_file("tests/replays/three-stages.replay");
    int player = 0;
    // A submission through nginx from `source`, other bytes and another
    // player key each time, with `forwarded` as the player's own header.
    auto submit = [&](const std::string& source, const std::string& forwarded = "") {
        ++player;
        const std::string headers = "X-Varnholt-Player: " + player_key(player) + "\r\n" +
                                    (forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n");
        return request_from(source, nginx.port(),
                            http_request("POST", "/api/v1/runs", headers, server.ticketed(bytes, player_key(player))))
            .status;
    };
    // The first player spends its address's burst of two...
    EXPECT_EQ(submit("127.0.0.2"), 202);
    EXPECT_EQ(submit("127.0.0.2"), 202);
    EXPECT_EQ(submit("127.0.0.2"), 429);
    // ...and naming another address of its own does not help it: nginx
    // adds the address it came from last, and the last one counts.
    EXPECT_EQ(submit("127.0.0.2", "127.0.0.3"), 429);
    // The second player is another address, with a burst of its own.
    EXPECT_EQ(submit("127.0.0.3"), 202);
    EXPECT_EQ(submit("127.0.0.3"), 202);
    EXPECT_EQ(submit("127.0.0.3"), 429);
    // The runs keep the players' addresses, not the proxy's.
    EXPECT_EQ(server.count("SELECT count(*) FROM runs WHERE address = '127.0.0.2'"), 2);
    EXPECT_EQ(server.count("SELECT count(*) FROM runs WHERE address = '127.0.0.3'"), 2);

    // Straight to the service, not through the proxy: the header is not
    // believed from an address that is no trusted proxy.
    EXPECT_EQ(request_from("127.0.0.4", port_of(server),
                           http_request("GET", "/healthz", "X-Forwarded-For: not an address\r\n"))
                  .status,
              200);
    // From the trusted proxy's address, a last hop that is no address is refused.
    EXPECT_EQ(request_from("127.0.0.1", port_of(server),
                           http_request("GET", "/healthz", "X-Forwarded-For: 127.0.0.2, not an address\r\n"))
                  .status,
              400);
}

}  // namespace
