// The service's front under clients that do not play fair: headers and
// bodies dripped a byte at a time, too many connections from one address,
// pipelined requests, two lengths for one body; and what it says of itself
// (/healthz, one log line per request).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ranking_harness.h"
#include "raw_client.h"

namespace {

using json = nlohmann::json;

int port_of(const RankingServer& server) { return std::atoi(server.url().c_str() + server.url().rfind(':') + 1); }

std::string three_stages() { return source_file("tests/replays/three-stages.replay"); }

std::string service_log(const RankingServer& server) {
    std::ifstream in(server.folder() + "/service.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drips `total` bytes, one every 200 ms, on each connection and reads what
// comes back, until the service has closed every one of them (or 60 s).
// A byte every 200 ms keeps any idle timeout from firing: only a deadline
// for the whole request ends it.
void drip_until_closed(std::vector<RawConnection*> connections, std::vector<std::string>* answers) {
    answers->assign(connections.size(), "");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        bool open = false;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (connections[i]->closed()) continue;
            open = true;
            connections[i]->send("x");
            (*answers)[i] += connections[i]->receive(0.1);
        }
        if (!open) return;
    }
}

TEST(RankingFront, SlowHeadersAndSlowBodiesAreCutOffAtTheirDeadlines) {
    RankingServer server;
    server.start({"--workers", "0", "--header-seconds", "1", "--body-seconds", "1", "--idle-seconds", "60"});
    const int port = port_of(server);
    RawConnection headers("127.0.0.2", port);
    RawConnection body("127.0.0.2", port);
    ASSERT_TRUE(headers.connected() && body.connected());
    // Headers that never end (a header line of x's), and a body of 60,000
    // bytes announced, which would take hours at this pace.
    ASSERT_TRUE(headers.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    ASSERT_TRUE(body.send("POST /api/v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Varnholt-Player: " + player_key(1) +
                          "\r\nContent-Length: 60000\r\n\r\n"));
    // Meanwhile another client is served.
    std::thread other([&server] { EXPECT_EQ(server.get("/").status, 200); });
    std::vector<std::string> answers;
    drip_until_closed({&headers, &body}, &answers);
    other.join();
    EXPECT_TRUE(headers.closed()) << "still open after 60 s of dripped headers";
    EXPECT_TRUE(body.closed()) << "still open after 60 s of a dripped body";
    const std::vector<RawAnswer> header_answers = parse_answers(answers[0]);
    const std::vector<RawAnswer> body_answers = parse_answers(answers[1]);
    ASSERT_EQ(header_answers.size(), 1u) << answers[0];
    ASSERT_EQ(body_answers.size(), 1u) << answers[1];
    EXPECT_EQ(header_answers[0].status, 408);
    EXPECT_EQ(body_answers[0].status, 408);
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 0);
}

TEST(RankingFront, OneAddressHoldsNoMoreThanItsShareOfConnections) {
    RankingServer server;
    server.start({"--workers", "0", "--address-connections", "3", "--idle-seconds", "60"});
    const int port = port_of(server);
    const std::string keep_alive = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Three kept alive from 127.0.0.2, each answered once and then idle.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>("127.0.0.2", port));
        ASSERT_TRUE(held.back()->send(keep_alive));
        const std::string answer = held.back()->receive(30);
        ASSERT_EQ(answer.compare(0, 12, "HTTP/1.1 200"), 0) << answer;
    }
    // A fourth from the same address is closed unanswered...
    RawConnection fourth("127.0.0.2", port);
    fourth.send(keep_alive);
    EXPECT_EQ(fourth.receive_until_closed(30), "");
    EXPECT_TRUE(fourth.closed());
    // ...while another address is served, and the three are still open.
    EXPECT_EQ(request_from("127.0.0.3", port, http_request("GET", "/")).status, 200);
    for (const auto& connection : held) {
        ASSERT_TRUE(connection->send(keep_alive));
        EXPECT_EQ(connection->receive(30).compare(0, 12, "HTTP/1.1 200"), 0);
    }
    // One of them closed: its place is free again once the service has
    // seen it go.
    held.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        status = request_from("127.0.0.2", port, http_request("GET", "/healthz")).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status, 200);
}

TEST(RankingFront, PipelinedRequestsAreAnsweredInOrder) {
    RankingServer server;
    server.start({"--workers", "0"});
    RawConnection connection("127.0.0.1", port_of(server));
    // Three requests in one send: the board, a path that is none, the health.
    ASSERT_TRUE(
        connection.send("GET /api/v1/board?limit=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                        "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                        "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::vector<RawAnswer> answers = parse_answers(connection.receive_until_closed(30));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(json::parse(answers[0].body), json::parse(R"({"total": 0, "rows": []})"));
    EXPECT_EQ(answers[1].status, 404);
    EXPECT_EQ(answers[2].status, 200);
    EXPECT_EQ(json::parse(answers[2].body)["status"], "ok");
    EXPECT_TRUE(connection.closed());
}

// Which of two lengths ends the body is a guess another reader (a proxy)
// may make otherwise; the service refuses to guess, even when they agree.
TEST(RankingFront, ARequestWithTwoLengthsIsRefused) {
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string replay = server.ticketed(three_stages(), player_key(1));
    const std::string length = std::to_string(replay.size());
    const std::string key = "X-Varnholt-Player: " + player_key(1) + "\r\n";
    const std::string head = "POST /api/v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + key;
    struct Case {
        const char* what;
        std::string lengths;
        int status;
    };
    const std::vector<Case> cases = {
        {"two equal lengths", "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n", 400},
        {"two lengths, the second longer", "Content-Length: " + length + "\r\nContent-Length: 99999\r\n", 400},
        {"one header listing the length twice", "Content-Length: " + length + ", " + length + "\r\n", 400},
        {"a length with a sign", "Content-Length: +" + length + "\r\n", 400},
        {"one length (the request itself is sound)", "Content-Length: " + length + "\r\n", 202},
    };
    for (const Case& c : cases) {
        const RawAnswer answer = request_from("127.0.0.1", port_of(server),
                                              std::string(head).append(c.lengths).append("\r\n").append(replay));
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    }
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 1);
}

TEST(RankingFront, HealthNamesTheDatabaseTheWorkersAndTheQueue) {
    RankingServer server;
    server.start({"--workers", "0"});
    ASSERT_EQ(server.post_run(server.ticketed(three_stages(), player_key(1)), player_key(1)).status, 202);
    Answer health = server.get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(json::parse(health.body),
              json::parse(R"({"status": "ok", "database": "reachable", "workers": "elsewhere", "queue": 1})"));
    server.stop_db("fast");
    health = server.get("/healthz");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(
        json::parse(health.body),
        json::parse(R"({"status": "unhealthy", "database": "unreachable", "workers": "elsewhere", "queue": null})"));
    // Back: the next connection the service makes reaches it.
    server.start_db();
    for (int attempt = 0; attempt < 100 && health.status != 200; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        health = server.get("/healthz");
    }
    EXPECT_EQ(health.status, 200) << health.body;
}

// Its own workers dead, the service says so: runs would wait forever.
TEST(RankingFront, HealthIsUnhealthyWhenTheServicesWorkersAreGone) {
    RankingServer server;
    server.start({"--workers", "1"});
    Answer health = server.get("/healthz");
    EXPECT_EQ(health.status, 200) << health.body;
    EXPECT_EQ(json::parse(health.body)["workers"], json::parse(R"({"started": 1, "alive": 1})"));
    std::ifstream pid_file(server.folder() + "/service.pid");
    pid_t service = 0;
    pid_file >> service;
    std::ifstream children("/proc/" + std::to_string(service) + "/task/" + std::to_string(service) + "/children");
    pid_t worker = 0;
    children >> worker;
    ASSERT_GT(worker, 0);
    ASSERT_EQ(kill(worker, SIGKILL), 0);
    for (int attempt = 0; attempt < 100 && health.status != 503; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        health = server.get("/healthz");
    }
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(json::parse(health.body)["workers"], json::parse(R"({"started": 1, "alive": 0})"));
    EXPECT_EQ(json::parse(health.body)["database"], "reachable");
}

// One line per request: method, path (the query's names, not its values),
// status, milliseconds, address. The player key is never written.
TEST(RankingFront, EachRequestIsOneLogLineWithoutThePlayerKey) {
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string key = player_key(7);
    ASSERT_EQ(server.post_run(server.ticketed(three_stages(), key), key).status, 202);
    ASSERT_EQ(server.get("/api/v1/board?limit=17&offset=3").status, 200);
    ASSERT_EQ(server.post_run(three_stages().substr(0, 100), key).status, 400);
    const std::vector<std::regex> expected = {
        std::regex(R"(varnholt-ranking: POST /api/v1/runs 202 [0-9]+\.[0-9] ms 127\.0\.0\.1)"),
        std::regex(R"(varnholt-ranking: GET /api/v1/board\?limit&offset 200 [0-9]+\.[0-9] ms 127\.0\.0\.1)"),
        std::regex(R"(varnholt-ranking: POST /api/v1/runs 400 [0-9]+\.[0-9] ms 127\.0\.0\.1)"),
    };
    // Written once the answer has gone out: wait for the third.
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 100 && lines.size() < expected.size(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lines.clear();
        std::istringstream log(service_log(server));
        for (std::string line; std::getline(log, line);)
            if (line.find(" ms ") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), expected.size()) << service_log(server);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], expected[i])) << lines[i];
    const std::string log = service_log(server);
    EXPECT_EQ(log.find(key), std::string::npos) << log;
}

}  // namespace
