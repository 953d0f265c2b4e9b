// The service's processes end together: workers end with a service killed
// by SIGKILL, and tools/ranking-server.sh starts again after such a death
// (ending what it left) without ever running two services on one folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ranking_harness.h"

namespace {

// Live processes (zombies, already dead, are not) running `serve` of this
// service's database: the front, its supervisors and their verifying
// processes all keep the front's command line.
std::set<pid_t> service_processes(const RankingServer& server) {
    std::set<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        if (words.size() < 4 || words[1] != "serve") continue;
        for (const std::string& word : words) {
            if (word == server.service_database()) found.insert(std::stoi(name));
        }
    }
    return found;
}

// Waits (up to a minute) until the service has `count` processes; their ids.
std::set<pid_t> wait_for_processes(const RankingServer& server, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::set<pid_t> found = service_processes(server);
    while (found.size() != count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = service_processes(server);
    }
    return found;
}

pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream after_name(stat.substr(stat.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    after_name >> state >> parent;
    return parent;
}

pid_t front_pid(const RankingServer& server) {
    std::ifstream in(server.folder() + "/service.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// tools/ranking-server.sh start on the server's folder, as the harness runs
// it; its exit status and what it printed on either stream.
int start_again(const RankingServer& server, std::string* out) {
    return run_shell("RANKING_BINARY=" + shell_quoted(VARNHOLT_RANKING_BINARY) + " " +
                         shell_quoted(VARNHOLT_RANKING_SCRIPT) + " start " + shell_quoted(server.folder()) +
                         " --listen 127.0.0.1:0 --workers 2",
                     out);
}

// The service answers and its workers verify.
void expect_serving(RankingServer& server, int player) {
    const std::string run = server.ticketed(source_file("tests/replays/three-stages.replay"), player_key(player));
    ASSERT_EQ(server.post_run(run, player_key(player)).status, 202);
    ASSERT_TRUE(server.wait_until_verified(120));
    EXPECT_EQ(server.count("SELECT count(*) FROM runs WHERE status = 'accepted'"), 1);
}

constexpr std::size_t WITH_TWO_WORKERS = 5;  // the front, two supervisors, two verifying processes

}  // namespace

// SIGKILL of the front: its workers end by themselves (the front's death is
// their signal, whoever their parent is now); the next start takes over the
// cluster still up and serves with two workers again; a start while that one
// runs says so, and changes nothing.
TEST(RankingProcesses, WorkersEndWithAKilledServiceAndStartServesAgain) {
    RankingServer server;
    server.start({"--workers", "2"});
    const std::set<pid_t> first = wait_for_processes(server, WITH_TWO_WORKERS);
    ASSERT_EQ(first.size(), WITH_TWO_WORKERS);
    ASSERT_EQ(first.count(front_pid(server)), 1U);
    ASSERT_EQ(kill(front_pid(server), SIGKILL), 0);
    EXPECT_EQ(wait_for_processes(server, 0).size(), 0U) << "workers outlived their service";

    server.start({"--workers", "2"});
    const pid_t front = front_pid(server);
    const std::set<pid_t> second = wait_for_processes(server, WITH_TWO_WORKERS);
    EXPECT_EQ(second.size(), WITH_TWO_WORKERS);
    EXPECT_EQ(second.count(front), 1U);
    expect_serving(server, 1);

    std::string said;
    EXPECT_NE(start_again(server, &said), 0);
    EXPECT_NE(said.find("runs already"), std::string::npos) << said;
    EXPECT_EQ(front_pid(server), front);
    EXPECT_EQ(service_processes(server), second);
    EXPECT_EQ(server.get("/api/v1/board").status, 200);
}

// A worker that cannot end by itself (stopped, as a hung one would be) when
// its service is killed: the next start ends it before it starts the new
// service, which then has its two workers and no third.
TEST(RankingProcesses, AStartAfterAKilledServiceEndsWhatItLeft) {
    RankingServer server;
    server.start({"--workers", "2"});
    const std::set<pid_t> first = wait_for_processes(server, WITH_TWO_WORKERS);
    ASSERT_EQ(first.size(), WITH_TWO_WORKERS);
    const pid_t old_front = front_pid(server);
    pid_t stuck = 0;  // a supervisor
    for (const pid_t pid : first)
        if (parent_of(pid) == old_front) stuck = pid;
    ASSERT_NE(stuck, 0);
    ASSERT_EQ(kill(stuck, SIGSTOP), 0);
    ASSERT_EQ(kill(old_front, SIGKILL), 0);

    server.start({"--workers", "2"});
    const std::set<pid_t> now = wait_for_processes(server, WITH_TWO_WORKERS);
    EXPECT_EQ(now.size(), WITH_TWO_WORKERS);
    EXPECT_EQ(now.count(stuck), 0U) << "the stopped worker of the killed service lives on";
    EXPECT_EQ(now.count(front_pid(server)), 1U);
    expect_serving(server, 2);
}
