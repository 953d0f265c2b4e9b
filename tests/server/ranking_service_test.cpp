// The world ranking from outside: real replays posted to the real service,
// verified by its workers with the game's own verifier, read back from the
// board, the runs' status and the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "digest.h"
#include "ranking_harness.h"
#include "replay/replay_file.h"
#include "runs.h"
#include "verification.h"

namespace {

using json = nlohmann::json;

Replay decoded(const std::string& bytes) {
    Replay replay;
    EXPECT_EQ(decode_replay(bytes.data(), bytes.size(), &replay), ReplayRead::OK);
    return replay;
}

std::string three_stages() { return source_file("tests/replays/three-stages.replay"); }

// The golden replays are honest runs, here each named by a ticket of its
// player: each is accepted with the score its header names, and the board orders them by score, a tie (two of
// them score 0) going to the run accepted first. The board is read before
// they come too: what a front kept of it must not outlive the verdicts.
TEST(RankingService, GoldenReplaysAreAcceptedWithTheirScoresAndTheBoardOrdersThem) {
    RankingServer server;
    server.start({"--workers", "2"});
    EXPECT_EQ(json::parse(server.get("/api/v1/board").body), json::parse(R"({"total": 0, "rows": []})"));
    struct Expected {
        std::string id;
        runs::Outcome outcome;
        long long accepted_order = 0;
    };
    std::vector<Expected> expected;
    std::vector<std::string> sent;
    int player = 0;
    for (const std::string& path : golden_replays()) {
        const std::string bytes = server.ticketed(source_file(path), player_key(player));
        const Answer answer = server.post_run(bytes, player_key(player++));
        ASSERT_EQ(answer.status, 202) << path << ": " << answer.body;
        const json body = json::parse(answer.body);
        EXPECT_EQ(body["id"], digest::to_hex(digest::sha256(bytes)));
        EXPECT_EQ(body["status_url"], "/api/v1/runs/" + body["id"].get<std::string>());
        const runs::Outcome outcome = verify_run(bytes);
        EXPECT_TRUE(outcome.accepted) << path << ": " << outcome.reason;
        EXPECT_EQ(outcome.score, decoded(bytes).score) << path;
        expected.push_back({body["id"], outcome});
        sent.push_back(bytes);
    }
    ASSERT_GE(expected.size(), 3u);
    ASSERT_TRUE(server.wait_until_verified(60));

    for (Expected& run : expected) {
        const json status = json::parse(server.get("/api/v1/runs/" + run.id).body);
        SCOPED_TRACE(status.dump());
        EXPECT_EQ(status["status"], "accepted");
        EXPECT_EQ(status["reason"], "");
        EXPECT_EQ(status["score"], run.outcome.score);
        EXPECT_EQ(status["stages"], run.outcome.stages);
        EXPECT_EQ(status["frames"], run.outcome.frames);
        run.accepted_order =
            server.sql()
                .exec("SELECT accepted_order FROM runs WHERE encode(id, 'hex') = $1", {db::text(run.id)})
                .get_number(0, 0);
    }
    // Two workers: which of two equal scores was accepted first is the
    // database's to say.
    std::vector<const Expected*> order;
    for (const Expected& run : expected) order.push_back(&run);
    std::sort(order.begin(), order.end(), [](const Expected* a, const Expected* b) {
        if (a->outcome.score != b->outcome.score) return a->outcome.score > b->outcome.score;
        return a->accepted_order < b->accepted_order;
    });
    const json board = json::parse(server.get("/api/v1/board").body);
    ASSERT_EQ(board["total"], order.size());
    ASSERT_EQ(board["rows"].size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(board["rows"][i]["run"], order[i]->id);
        EXPECT_EQ(board["rows"][i]["place"], i + 1);
        EXPECT_EQ(board["rows"][i]["score"], order[i]->outcome.score);
        const json status = json::parse(server.get("/api/v1/runs/" + order[i]->id).body);
        EXPECT_EQ(status["rank"], i + 1);
        EXPECT_EQ(status["of"], order.size());
    }
    // A page within the rows a front keeps, and one past them (read from
    // the database each time), agree with the whole board.
    const json second = json::parse(server.get("/api/v1/board?limit=1&offset=1").body);
    ASSERT_EQ(second["rows"].size(), 1u);
    EXPECT_EQ(second["rows"][0], board["rows"][1]);
    EXPECT_EQ(second["total"], board["total"]);
    const json long_page = json::parse(server.get("/api/v1/board?limit=1000").body);
    EXPECT_EQ(long_page, board);
    // The replay comes back byte for byte.
    const Answer replay = server.get("/replays/" + expected.back().id + ".replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.body, sent.back());
}

// Replays changed after the run: each is refused with the verifier's own reason.
TEST(RankingService, ForgedReplaysAreRefusedWithTheirReason) {
    const Replay honest = decoded(three_stages());
    std::vector<std::pair<std::string, Replay>> forgeries;
    Replay forged = honest;
    forged.score += 1000;
    forgeries.emplace_back("a higher score in the header", forged);
    forged = honest;
    forged.stages = 3 - honest.stages + 1;
    forgeries.emplace_back("other stages in the header", forged);
    forged = honest;
    forged.tape[forged.tape.size() / 2] = static_cast<char>(forged.tape[forged.tape.size() / 2] ^ 0x20);
    forgeries.emplace_back("a byte of the tape changed", forged);
    forged = honest;
    forged.tape.resize(forged.tape.size() * 2 / 3);
    forgeries.emplace_back("the tape cut short", forged);
    forged = honest;
    forged.name = "\x83\x5a\x83\x6a";  // セニ, not the name typed
    forgeries.emplace_back("another name in the header", forged);

    RankingServer server;
    server.start({"--workers", "1"});
    std::vector<std::pair<std::string, std::string>> sent;  // what, bytes
    for (const auto& [what, replay] : forgeries) {
        const std::string bytes = server.ticketed(encode_replay(replay), player_key(1));
        const Answer answer = server.post_run(bytes, player_key(1));
        ASSERT_EQ(answer.status, 202) << what << ": " << answer.body;
        sent.emplace_back(what, bytes);
    }
    ASSERT_TRUE(server.wait_until_verified(60));
    for (const auto& [what, bytes] : sent) {
        SCOPED_TRACE(what);
        const runs::Outcome outcome = verify_run(bytes);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_FALSE(outcome.reason.empty());
        const json status = json::parse(server.get("/api/v1/runs/" + digest::to_hex(digest::sha256(bytes))).body);
        EXPECT_EQ(status["status"], "refused");
        EXPECT_EQ(status["reason"], outcome.reason);
    }
    EXPECT_EQ(json::parse(server.get("/api/v1/board").body)["total"], 0);
}

// Nothing of a refused request is kept: no run, no player.
TEST(RankingService, BadRequestsAreRefusedAndLeaveNoRow) {
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string honest = three_stages();
    const std::string key = player_key(1);
    struct Case {
        const char* what;
        std::string body;
        std::string key;
        int status;
    };
    const std::vector<Case> cases = {
        {"over 64 KB", std::string(65537, 'V'), key, 413},
        {"a replay padded past 64 KB", honest + std::string(65536, '\0'), key, 413},
        {"a replay cut in half", honest.substr(0, honest.size() / 2), key, 400},
        {"the header only", honest.substr(0, 40), key, 400},
        {"junk", "GET / HTTP/1.0\r\n\r\n'; DROP TABLE runs; --", key, 400},
        {"nothing", "", key, 400},
        {"a replay with bytes after its end", honest + "x", key, 400},
        {"no player key", honest, "", 400},
        {"a player key too short", honest, key.substr(1), 400},
        {"a player key in capitals", honest, "0123456789ABCDEF0123456789ABCDEF", 400},
        {"a player key that is not hex", honest, "0123456789abcdef0123456789abcdeg", 400},
    };
    for (const Case& c : cases) {
        const Answer answer = server.post_run(c.body, c.key);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_FALSE(json::parse(answer.body)["error"].get<std::string>().empty()) << c.what;
    }
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 0);
    EXPECT_EQ(server.count("SELECT count(*) FROM players"), 0);
    EXPECT_EQ(server.get("/api/v1/runs/" + std::string(64, '0')).status, 404);
    EXPECT_EQ(server.get("/api/v1/board?limit=0").status, 400);
    EXPECT_EQ(server.get("/api/v1/board?limit=1;DROP").status, 400);
}

TEST(RankingService, AReplayOfAnotherGameVersionIsRefusedAsSuch) {
    Replay other = decoded(three_stages());
    other.game_version = "0.9";
    const std::string bytes = encode_replay(other);
    RankingServer server;
    server.start({"--workers", "0"});
    const Answer answer = server.post_run(bytes, player_key(1));
    ASSERT_EQ(answer.status, 202) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["status"], "refused");
    const json status = json::parse(server.get(json::parse(answer.body)["status_url"]).body);
    EXPECT_NE(status["reason"].get<std::string>().find("game version 0.9"), std::string::npos) << status.dump();
}

TEST(RankingService, SubmissionsPastTheRateLimitWaitTheirTurn) {
    RankingServer server;
    server.start({"--workers", "0", "--key-burst", "2", "--key-per-minute", "1", "--address-burst", "5",
                  "--address-per-minute", "1"});
    auto post = [&server](int player) {
        return server.post_run(server.ticketed(three_stages(), player_key(player)), player_key(player));
    };
    EXPECT_EQ(post(1).status, 202);
    EXPECT_EQ(post(1).status, 202);
    const Answer limited = post(1);
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.retry_after), 1);
    // Another player from the same address, until the address's own limit
    // (the refused submission took its share of it too).
    EXPECT_EQ(post(2).status, 202);
    EXPECT_EQ(post(3).status, 202);
    EXPECT_EQ(post(4).status, 429);
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 4);
}

// A name is whatever bytes the run stored: shown as text, never as markup or SQL.
TEST(RankingService, NamesWithMarkupAndQuotesAreShownAsText) {
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string bytes = server.ticketed(three_stages(), player_key(1));
    ASSERT_EQ(server.post_run(bytes, player_key(1)).status, 202);
    // The worker's own statements store this verdict, as a worker would.
    const std::string hostile = "<b>\"'&x');DROP TABLE runs;--";
    runs::Claim claim;
    ASSERT_TRUE(runs::claim(server.sql(), "test", 60, &claim));
    runs::Outcome outcome;
    outcome.accepted = true;
    outcome.score = 100;
    outcome.stages = 1;
    outcome.name = hostile;
    outcome.played_at = 1700000000;
    ASSERT_TRUE(runs::record_verdict(server.sql(), claim, "test", outcome));

    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 1);
    const json board = json::parse(server.get("/api/v1/board").body);
    EXPECT_EQ(board["rows"][0]["name"], hostile);
    // The run's date is its ticket's issue, whatever the verdict said.
    EXPECT_EQ(board["rows"][0]["date"],
              server.sql().exec("SELECT to_char(issued_at AT TIME ZONE 'UTC', 'YYYY-MM-DD') FROM tickets").get(0, 0));
    const std::string page = server.get("/").body;
    EXPECT_NE(page.find("&lt;b&gt;&quot;&#39;&amp;x&#39;);DROP TABLE runs;--"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    const std::string player_page = server.get("/players/" + board["rows"][0]["player"].get<std::string>()).body;
    EXPECT_NE(player_page.find("&lt;b&gt;&quot;"), std::string::npos);
    EXPECT_EQ(player_page.find("<b>"), std::string::npos);
}

// The name shown: the run's own, else the player's latest, else ななしさん.
TEST(RankingService, ARunWithoutANameShowsThePlayersLatest) {
    RankingServer server;
    server.start({"--workers", "0"});
    auto store = [&server](int player, const std::string& name, int score) {
        const std::string bytes = server.ticketed(three_stages(), player_key(player));
        EXPECT_EQ(server.post_run(bytes, player_key(player)).status, 202);
        runs::Claim claim;
        EXPECT_TRUE(runs::claim(server.sql(), "test", 60, &claim));
        runs::Outcome outcome;
        outcome.accepted = true;
        outcome.score = score;
        outcome.name = name;
        EXPECT_TRUE(runs::record_verdict(server.sql(), claim, "test", outcome));
        return digest::to_hex(digest::sha256(bytes));
    };
    const std::string named = store(1, "\x83\x94\x83\x40\x83\x8b\x83\x93", 100);  // ヴァルン
    const std::string unnamed = store(1, "", 200);
    const std::string nobody = store(2, "", 50);
    const std::string tied = store(3, "", 50);
    store(1, "", 200);  // the same best again, later: the first stays
    EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + named).body)["name"], "ヴァルン");
    EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + unnamed).body)["name"], "ヴァルン");
    EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + nobody).body)["name"], "ななしさん");
    const json board = json::parse(server.get("/api/v1/board").body);
    ASSERT_EQ(board["total"], 3);
    EXPECT_EQ(board["rows"][0]["run"], unnamed);  // the player's best, and of two equal ones the first
    EXPECT_EQ(board["rows"][0]["name"], "ヴァルン");
    EXPECT_EQ(board["rows"][1]["run"], nobody);  // a tie goes to the run accepted first
    EXPECT_EQ(board["rows"][1]["name"], "ななしさん");
    EXPECT_EQ(board["rows"][2]["run"], tied);
}

}  // namespace
