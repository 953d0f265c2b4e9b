// The board's page in a real browser (Debian's chromium, headless): the
// rows in order, a Japanese name as text, and a screenshot to look at
// (build/tests/server/board.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "ranking_harness.h"
#include "runs.h"

namespace {

using json = nlohmann::json;

// `profile` is a folder of the test's own for the browser's profile.
std::string chromium(const std::string& profile, const std::string& arguments) {
    // No sandbox (the tests may run as root), no GPU, nothing fetched from elsewhere.
    const std::string command =
        "chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-extensions "
        "--disable-sync --no-first-run --no-default-browser-check --mute-audio --user-data-dir=" +
        profile + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, length);
    pclose(pipe);
    return out;
}

TEST(RankingPage, TheBoardInABrowserShowsTheRowsInOrderAndJapaneseNames) {
    RankingServer server;
    server.start({"--workers", "0"});
    // Five players' runs, stored by the worker's own statements.
    const char* const names[] = {"\x83\x94\x83\x40\x83\x8b\x83\x93", "Quell", "", "<i>tag</i>", "\x8e\xe7\x82\xe8"};
    const int scores[] = {56700, 61200, 300, 14100, 56700};
    const std::string replay = source_file("tests/replays/three-stages.replay");
    for (int i = 0; i < 5; ++i) {
        std::string bytes = replay;
        bytes.push_back(static_cast<char>(i));  // other bytes: stored, never verified here
        ASSERT_EQ(
            server.sql()
                .exec("INSERT INTO players (key_hash, tag) VALUES ($1, $2) RETURNING id",
                      {db::bytes(std::string(32, static_cast<char>('a' + i))), db::text("0000000" + std::to_string(i))})
                .rows(),
            1);
        server.sql().exec(
            "INSERT INTO runs (id, player, replay, address, game_version) "
            "VALUES ($1, (SELECT id FROM players WHERE tag = $2), $3, '127.0.0.1', '1.0')",
            {db::bytes(std::string(32, static_cast<char>(i))), db::text("0000000" + std::to_string(i)),
             db::bytes(bytes)});
        runs::Claim claim;
        ASSERT_TRUE(runs::claim(server.sql(), "test", 60, &claim));
        runs::Outcome outcome;
        outcome.accepted = true;
        outcome.score = scores[i];
        outcome.stages = 3;
        outcome.name = names[i];
        outcome.played_at = 1797400000 + i * 86400;
        ASSERT_TRUE(runs::record_verdict(server.sql(), claim, "test", outcome));
    }

    const std::string dom = chromium(server.folder() + "-browser", "--dump-dom " + server.url());
    // The rows as the browser built them, in order.
    const std::regex row(
        R"(<td class="place">(\d+)位</td><td class="name"><a href="/players/[0-9a-f]{8}">([^<]*)</a></td><td class="score">(\d+)点)");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator(); ++it)
        seen.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    const std::vector<std::string> expected = {"1 Quell 61200", "2 ヴァルン 56700", "3 守り 56700",
                                               "4 &lt;i&gt;tag&lt;/i&gt; 14100", "5 ななしさん 300"};
    EXPECT_EQ(seen, expected) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos);
    // Each row links its replay, which the service serves.
    EXPECT_NE(dom.find("/replays/" + std::string(64, '0') + ".replay"), std::string::npos);

    const std::string picture = VARNHOLT_RANKING_SCREENSHOT;
    std::remove(picture.c_str());
    chromium(server.folder() + "-browser",
             "--screenshot=" + picture + " --window-size=950,600 --hide-scrollbars " + server.url());
    FILE* file = std::fopen(picture.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "no screenshot";
    std::fclose(file);
}

}  // namespace
