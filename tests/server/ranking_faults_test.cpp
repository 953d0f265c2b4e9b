// The world ranking under faults: workers killed or ended by their replay,
// the database restarted under load. Every run answered 202 ends with
// exactly one verdict.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "ranking_harness.h"
#include "replay/replay_file.h"
#include "verification.h"

namespace {

using json = nlohmann::json;

std::string three_stages() { return source_file("tests/replays/three-stages.replay"); }

// The verifying process under a worker's supervisor (its only child).
pid_t verifying_process(pid_t supervisor) {
    std::ifstream children("/proc/" + std::to_string(supervisor) + "/task/" + std::to_string(supervisor) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

TEST(RankingFaults, ARunWhoseWorkerIsKilledMidVerificationIsVerifiedByAnother) {
    RankingServer server;
    server.start({"--workers", "0"});
    // Runs that stand idle for 20,000 frames: each verification lasts long
    // enough (milliseconds on any machine) to be caught under way.
    const std::vector<std::string> replays = server.ticketed_copies(idle_replay(20000), player_key(1), 12);
    for (const std::string& bytes : replays) ASSERT_EQ(server.post_run(bytes, player_key(1)).status, 202);

    const pid_t first = server.start_worker({"--lease-seconds", "600"});
    // Freeze the verifying process; if it holds a claimed run (claimed and not
    // yet stored: in the middle of its verification), kill it there.
    std::string killed_in;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (killed_in.empty() && std::chrono::steady_clock::now() < end) {
        const pid_t child = verifying_process(first);
        if (child <= 0) continue;
        kill(child, SIGSTOP);
        const db::Result held =
            server.sql().exec("SELECT encode(id, 'hex') FROM runs WHERE status = 'pending' AND worker LIKE $1",
                              {db::text("%:" + std::to_string(child))});
        if (held.rows() == 1) {
            killed_in = held.get(0, 0);
            // The supervisor goes first, so that nobody hands the run back
            // early: only its lease's end could. (It takes its child along.)
            kill(first, SIGKILL);
            kill(child, SIGKILL);
        } else {
            kill(child, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_FALSE(killed_in.empty()) << "no verification was caught under way";
    waitpid(first, nullptr, 0);
    // The dead worker's lease is long; hand its run back as its end would.
    server.sql().exec("UPDATE runs SET lease_until = now() WHERE encode(id, 'hex') = $1", {db::text(killed_in)});

    server.start_worker();
    ASSERT_TRUE(server.wait_until_verified(120));
    const db::Result run =
        server.sql().exec("SELECT status, tries, worker FROM runs WHERE encode(id, 'hex') = $1", {db::text(killed_in)});
    std::string bytes;
    for (const std::string& replay : replays)
        if (digest::to_hex(digest::sha256(replay)) == killed_in) bytes = replay;
    EXPECT_EQ(run.get(0, 0), verify_run(bytes).accepted ? "accepted" : "refused");
    EXPECT_EQ(run.get(0, 1), "2");
    EXPECT_EQ(server.count("SELECT count(*) FROM runs WHERE status = 'pending' OR verified_at IS NULL"), 0);
}

// A replay that takes more CPU time than a verification may ends its
// worker, which starts again; after three tries the run is refused, and the
// service answered throughout. The replay stands idle for 30,000 frames,
// within the board's bound (about 0.05 s of CPU on a machine of today): no
// machine verifies it within the 1 ms limit, however fast.
TEST(RankingFaults, AReplayThatEndsItsWorkerThreeTimesIsRefused) {
    const std::string idle = idle_replay(30000);
    ASSERT_FALSE(idle.empty());
    ASSERT_TRUE(verify_run(idle).accepted) << "the run itself is honest: only its cost ends the worker";
    RankingServer server;
    server.start({"--workers", "1", "--verify-cpu-ms", "1"});
    const Answer answer = server.post_run(server.ticketed(idle, player_key(1)), player_key(1));
    ASSERT_EQ(answer.status, 202) << answer.body;
    ASSERT_TRUE(server.wait_until_verified(120));
    const json status = json::parse(server.get(json::parse(answer.body)["status_url"]).body);
    EXPECT_EQ(status["status"], "refused");
    EXPECT_NE(status["reason"].get<std::string>().find("3 times"), std::string::npos) << status.dump();
    EXPECT_EQ(server.count("SELECT tries FROM runs"), 3);
    EXPECT_EQ(server.get("/").status, 200);
}

// Clients keep sending while PostgreSQL stops at once and starts again:
// they get 503 (or a dropped connection) and send again; afterwards every
// run answered 202 has one verdict, and no other run exists.
TEST(RankingFaults, ADatabaseRestartUnderLoadLosesNoAnsweredRun) {
    RankingServer server;
    server.start({"--workers", "2", "--lease-seconds", "5", "--key-burst", "1000", "--address-burst", "1000",
                  "--address-cpu-ms-per-minute", "1000000", "--key-cpu-ms-per-minute", "1000000"});
    std::vector<std::string> replays;
    for (int i = 0; i < 400; ++i) replays.push_back(server.ticketed(three_stages(), player_key(i % 7)));
    std::mutex lock;
    std::set<std::string> answered;
    std::atomic<int> unavailable{0};
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> restarted{false};
    std::atomic<int> sent{0};
    // Each client sends until the database has been back a while.
    auto client = [&] {
        for (int i = next++; i < static_cast<int>(replays.size()) && !restarted; i = next++) {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (;;) {
                const Answer answer = server.post_run(replays[i], player_key(i % 7));
                if (answer.status == 202) {
                    const std::lock_guard<std::mutex> guard(lock);
                    answered.insert(json::parse(answer.body)["id"].get<std::string>());
                    ++sent;
                    break;
                }
                if (answer.status == 503) {
                    ++unavailable;
                    EXPECT_FALSE(answer.retry_after.empty());
                } else if (answer.status != 0) {
                    ADD_FAILURE() << answer.status << " " << answer.body;
                    failed = true;
                    return;
                }
                if (std::chrono::steady_clock::now() > give_up) {
                    failed = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    std::vector<std::thread> clients;
    clients.reserve(4);
    for (int i = 0; i < 4; ++i) clients.emplace_back(client);
    while (next < 15) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.stop_db("immediate");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    server.start_db();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    restarted = true;
    for (std::thread& thread : clients) thread.join();
    ASSERT_FALSE(failed);
    EXPECT_GT(unavailable, 0);
    EXPECT_EQ(static_cast<int>(answered.size()), sent.load());
    EXPECT_LT(sent.load(), static_cast<int>(replays.size())) << "the load ended before the restart";

    ASSERT_TRUE(server.wait_until_verified(120));
    const db::Result stored = server.sql().exec("SELECT encode(id, 'hex'), status, verified_at IS NOT NULL FROM runs");
    std::set<std::string> found;
    for (int i = 0; i < stored.rows(); ++i) {
        found.insert(stored.get(i, 0));
        EXPECT_NE(stored.get(i, 1), "pending");
        EXPECT_EQ(stored.get(i, 2), "t");
    }
    EXPECT_EQ(found, answered);
    // The board holds each player's best accepted run, once.
    EXPECT_EQ(server.count("SELECT count(*) FROM board b WHERE b.score <> "
                           "(SELECT max(score) FROM runs r WHERE r.player = b.player AND r.status = 'accepted')"),
              0);
    EXPECT_EQ(server.count("SELECT count(*) FROM board"),
              server.count("SELECT count(DISTINCT player) FROM runs WHERE status = 'accepted'"));
}

}  // namespace
