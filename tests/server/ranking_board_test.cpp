// The board as the service shows it: names with control characters, a
// player's world place on their page, and pages deep in a board of
// thousands of players, which the front answers from its ordered board in
// memory: the same rows as the database's own walk of the board's index,
// before and after the board changes under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board_cache.h"
#include "digest.h"
#include "pages.h"
#include "ranking_harness.h"
#include "runs.h"

namespace {

using json = nlohmann::json;

std::string tag_of(int player) {
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", 0x7a000000u + static_cast<unsigned>(player));
    return tag;
}

// Stores an accepted run of player `player` (made at its first run) through
// the worker's own statements, as a worker would. Returns the run's id (hex).
std::string accept(RankingServer& server, int player, int score, const std::string& name = "") {
    static int runs_made = 0;
    const std::string run = digest::sha256("run " + std::to_string(++runs_made));
    server.sql().exec(
        "INSERT INTO players (key_hash, tag) SELECT $1, $2 WHERE NOT EXISTS (SELECT 1 FROM players WHERE tag = $2)",
        {db::bytes(digest::sha256("player " + std::to_string(player))), db::text(tag_of(player))});
    server.sql().exec(
        "INSERT INTO runs (id, player, replay, address, game_version) "
        "VALUES ($1, (SELECT id FROM players WHERE tag = $2), 'replay', '127.0.0.1', '1.0')",
        {db::bytes(run), db::text(tag_of(player))});
    runs::Claim claim;
    EXPECT_TRUE(runs::claim(server.sql(), "test", 60, &claim));
    runs::Outcome outcome;
    outcome.accepted = true;
    outcome.score = score;
    outcome.stages = 3;
    outcome.name = name;
    outcome.played_at = 1797400000;
    EXPECT_TRUE(runs::record_verdict(server.sql(), claim, "test", outcome));
    return digest::to_hex(run);
}

// The cells of one column of a page's table, in order.
std::vector<std::string> cells(const std::string& html, const std::string& column) {
    const std::regex cell("<td class=\"" + column + "\">(?:<a href=\"[^\"]*\">)?([^<]*)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), cell); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

// Control characters in a name are left out wherever it is shown (the
// pages, the board's JSON, a run's JSON); a name of nothing else is
// ななしさん.
TEST(RankingBoard, ControlCharactersInNamesAreLeftOutOnThePagesAndInTheJson) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"\x1b[31mRed", "[31mRed"},         {"Two\r\nLines", "TwoLines"}, {"Del\x7f", "Del"},
        {"\x83\x94\x1b\x83\x40\t", "ヴァ"},  // between two double-byte characters, and a tab
        {"\x1b\r\n\x7f", "ななしさん"},
    };
    RankingServer server;
    server.start({"--workers", "0"});
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < cases.size(); ++i)
        ids.push_back(accept(server, static_cast<int>(i), 1000 - static_cast<int>(i), cases[i].stored));

    const json board = json::parse(server.get("/api/v1/board").body);
    const json deep = json::parse(server.get("/api/v1/board?limit=200&offset=0").body);  // past the first rows
    const std::string page = server.get("/").body;
    ASSERT_EQ(board["rows"].size(), cases.size());
    ASSERT_EQ(deep["rows"].size(), cases.size());
    const std::vector<std::string> page_names = cells(page, "name");
    ASSERT_EQ(page_names.size(), cases.size()) << page;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].shown);
        EXPECT_EQ(board["rows"][i]["name"], cases[i].shown);
        EXPECT_EQ(deep["rows"][i]["name"], cases[i].shown);
        EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + ids[i]).body)["name"], cases[i].shown);
        EXPECT_EQ(page_names[i], cases[i].shown);
        const std::string player_page = server.get("/players/" + tag_of(static_cast<int>(i))).body;
        EXPECT_NE(player_page.find("<h2>" + std::string(cases[i].shown) + "</h2>"), std::string::npos);
        EXPECT_NE(player_page.find("<title>" + std::string(cases[i].shown) + " - Varnholt</title>"), std::string::npos);
        EXPECT_EQ(cells(player_page, "name"), std::vector<std::string>{cases[i].shown});
    }
    // Not one control byte anywhere but the pages' own line ends.
    for (const std::string& answer : {page, server.get("/api/v1/board").body}) {
        EXPECT_EQ(
            std::count_if(answer.begin(), answer.end(),
                          [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f; }),
            0);
    }
}

// The 順位 column of a player's page is the world's: the run that stands on
// the board has the player's place on it, the player's other runs are not on
// the board (it holds each player's best) and show no place.
TEST(RankingBoard, APlayersPageShowsTheWorldPlaceOfTheRunOnTheBoard) {
    RankingServer server;
    server.start({"--workers", "0"});
    accept(server, 1, 9000);
    accept(server, 2, 8000);
    accept(server, 3, 5000);
    accept(server, 3, 7000);  // player 3's best: third in the world
    accept(server, 4, 7000);  // the same score accepted later: fourth
    accept(server, 3, 7000);  // player 3 again with their best score, later: not on the board
    accept(server, 3, 6500);

    std::string page = server.get("/players/" + tag_of(3)).body;
    EXPECT_NE(page.find("プレイヤー " + tag_of(3) + ": 世界3位"), std::string::npos) << page;
    EXPECT_EQ(cells(page, "place"), (std::vector<std::string>{"3位", "—", "—", "—"})) << page;
    EXPECT_EQ(cells(page, "score"), (std::vector<std::string>{"7000点", "7000点", "6500点", "5000点"}));
    EXPECT_EQ(cells(server.get("/players/" + tag_of(4)).body, "place"), std::vector<std::string>{"4位"});

    // A new player above them, then player 3 beats their own best: the
    // places follow the board.
    accept(server, 5, 9500);
    page = server.get("/players/" + tag_of(3)).body;
    EXPECT_NE(page.find("世界4位"), std::string::npos) << page;
    EXPECT_EQ(cells(page, "place"), (std::vector<std::string>{"4位", "—", "—", "—"}));
    accept(server, 3, 8500);
    page = server.get("/players/" + tag_of(3)).body;
    EXPECT_NE(page.find("世界3位"), std::string::npos) << page;
    EXPECT_EQ(cells(page, "place"), (std::vector<std::string>{"3位", "—", "—", "—", "—"}));
    EXPECT_EQ(cells(page, "score").front(), "8500点");
    EXPECT_EQ(cells(server.get("/players/" + tag_of(4)).body, "place"), std::vector<std::string>{"5位"});
}

// The board's rows as the database's own walk of its index gives them (the
// way every page was read before the front kept the order), as the JSON
// shows them.
json walked(RankingServer& server, int limit, long long offset) {
    const runs::Board board = runs::board(server.sql(), limit, offset);
    json rows = json::array();
    for (const runs::BoardRow& row : board.rows) {
        rows.push_back({{"place", row.place},
                        {"name", pages::shown_name(row.name)},
                        {"score", row.score},
                        {"stages", row.stages},
                        {"date", pages::date(row.played_at)},
                        {"run", row.run},
                        {"player", row.player},
                        {"review", row.review == "approved" ? "reviewed" : "awaiting review"},
                        {"before_tickets", row.before_tickets}});
    }
    return json{{"total", board.total}, {"rows", rows}};
}

// Players `first` to `last`, one accepted run each, made in SQL (the board
// in one statement): scores of 40 values, so that most places are ties, and
// accepted orders shuffled against the players' ids (and before those of
// the runs accepted one by one).
void make_players(RankingServer& server, int first, int last) {
    server.sql().exec_script(
        "SELECT setval('accepted_order', greatest(2000000, (SELECT last_value FROM accepted_order)));"
        "INSERT INTO players (key_hash, tag) SELECT sha256(int8send(g)), lpad(to_hex(2046820352 + g), 8, '0') "
        "FROM generate_series(" +
        std::to_string(first) + ", " + std::to_string(last) +
        ") g;"
        "INSERT INTO runs (id, player, replay, address, game_version, status, score, stages, frames, name, "
        "  played_at, tries, verified_at, accepted_order) "
        "SELECT sha256(int8send(p.id) || 'run'::bytea), p.id, 'replay', '127.0.0.1', '1.0', 'accepted', "
        "  (p.id * 7) % 40 * 100, 3, 6000, convert_to('player' || p.id, 'SJIS'), 1797400000, 1, now(), "
        "  1000000 + (p.id * 7919) % 100003 "
        "FROM players p WHERE NOT EXISTS (SELECT 1 FROM runs WHERE runs.player = p.id);"
        "INSERT INTO board (player, run, score, accepted_order) "
        "SELECT r.player, r.id, r.score, r.accepted_order FROM runs r "
        "WHERE NOT EXISTS (SELECT 1 FROM board WHERE board.player = r.player);");
}

// Deep pages come from the front's order: row for row what the database's
// walk gives, ties by the run accepted first, at every offset, and again
// after each kind of change of the board: a run above the offsets, a player
// moving up, thousands of players arriving at once (patched in), and the
// board emptied and filled again (read whole again).
TEST(RankingBoard, DeepPagesAreTheRowsOfTheDatabasesWalkAcrossChangesOfTheBoard) {
    RankingServer server;
    server.start({"--workers", "0"});
    make_players(server, 1, 3000);
    const std::vector<std::pair<int, long long>> pages = {{100, 0},    {100, 1},     {100, 100},  {37, 150},
                                                          {100, 1023}, {1000, 1000}, {100, 2999}, {100, 3100},
                                                          {100, 5600}, {1, 6000}};
    auto same_as_walk = [&server, &pages](const char* when) {
        for (const auto& [limit, offset] : pages) {
            SCOPED_TRACE(std::string(when) + ": limit " + std::to_string(limit) + " offset " + std::to_string(offset));
            const json shown = json::parse(
                server.get("/api/v1/board?limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset)).body);
            EXPECT_EQ(shown, walked(server, limit, offset));
        }
    };
    same_as_walk("3000 players");
    const json before = json::parse(server.get("/api/v1/board?limit=100&offset=1500").body);

    // A new player at the top: every row below moves down one place.
    accept(server, 20000, 10000);
    same_as_walk("a new run on top");
    const json after = json::parse(server.get("/api/v1/board?limit=100&offset=1501").body);
    ASSERT_EQ(after["rows"].size(), before["rows"].size());
    for (std::size_t i = 0; i < before["rows"].size(); ++i) {
        EXPECT_EQ(after["rows"][i]["run"], before["rows"][i]["run"]);
        EXPECT_EQ(after["rows"][i]["place"], before["rows"][i]["place"].get<long long>() + 1);
    }

    // A player deep in the board beats their best, to a score many share:
    // they stand after those accepted before them.
    const std::string mover = before["rows"][50]["player"];
    const int moved_player = std::stoi(mover, nullptr, 16) - 0x7a000000;
    ASSERT_LT(before["rows"][50]["score"].get<int>(), 3800);
    accept(server, moved_player, before["rows"][50]["score"].get<int>() + 100);
    same_as_walk("a player moved up");
    const long long place = server.count(
        "SELECT 1 + count(*) FROM board, (SELECT b.score, b.accepted_order FROM board b JOIN players p "
        "ON p.id = b.player WHERE p.tag = '" +
        mover +
        "') me WHERE board.score > me.score OR (board.score = me.score AND board.accepted_order < "
        "me.accepted_order)");
    EXPECT_GT(place, 100);
    const std::string page = server.get("/players/" + mover).body;
    EXPECT_NE(page.find("世界" + std::to_string(place) + "位"), std::string::npos) << page;
    EXPECT_EQ(cells(page, "place"), (std::vector<std::string>{std::to_string(place) + "位", "—"}));

    // 2,600 players in one statement: the front patches its order with them
    // (many into one part of it).
    make_players(server, 3001, 5600);
    same_as_walk("2600 players more");

    // Emptied and filled again: the front reads its order whole.
    server.sql().exec_script(
        "TRUNCATE board; INSERT INTO board (player, run, score, accepted_order) "
        "SELECT DISTINCT ON (player) player, id, score, accepted_order FROM runs "
        "WHERE status = 'accepted' ORDER BY player, score DESC, accepted_order;");
    same_as_walk("the board made again");
}

// The order's blocks against a plain sorted list, through thousands of
// changes that split blocks and empty them.
TEST(RankingBoard, TheOrdersBlocksAgreeWithASortedList) {
    std::mt19937 random(7);
    auto key_above = [](const runs::BoardKey& a, const runs::BoardKey& b) { return runs::above(a, b); };
    std::set<runs::BoardKey, decltype(key_above)> expected(key_above);
    std::vector<runs::BoardKey> first;
    for (long long i = 0; i < 3000; ++i) first.push_back({static_cast<int>(random() % 50), i, i});
    std::sort(first.begin(), first.end(), key_above);
    expected.insert(first.begin(), first.end());
    BoardOrder order;
    order.assign(first);
    long long next = 3000;
    for (int step = 0; step < 20000; ++step) {
        if (random() % 3 != 0 || expected.empty()) {
            // Most of them into one narrow band of scores: its block splits.
            const runs::BoardKey key{step < 6000 ? 25 : static_cast<int>(random() % 50), next, next};
            ++next;
            ASSERT_TRUE(order.insert(key));
            expected.insert(key);
        } else {
            auto at = expected.begin();
            std::advance(at, random() % expected.size());
            ASSERT_TRUE(order.erase(*at));
            expected.erase(at);
        }
    }
    // A key twice, or one that is not there: refused.
    EXPECT_FALSE(order.insert(*expected.begin()));
    EXPECT_FALSE(order.erase({99, 0, 0}));
    // Then everything from the bottom half gone: blocks emptied.
    while (expected.size() > 100) {
        ASSERT_TRUE(order.erase(*std::prev(expected.end())));
        expected.erase(std::prev(expected.end()));
    }
    const std::vector<runs::BoardKey> sorted(expected.begin(), expected.end());
    ASSERT_EQ(order.size(), static_cast<long long>(sorted.size()));
    EXPECT_EQ(order.slice(0, 1000), sorted);
    for (long long offset : {0LL, 1LL, 37LL, 99LL, 100LL}) {
        const std::vector<runs::BoardKey> part(sorted.begin() + std::min<long long>(offset, 100),
                                               sorted.begin() + std::min<long long>(offset + 10, 100));
        EXPECT_EQ(order.slice(offset, 10), part) << offset;
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(order.above(sorted[i]), static_cast<long long>(i));
        // A key between this one and the next (the same score, accepted just after).
        const runs::BoardKey between{sorted[i].score, sorted[i].accepted_order, sorted[i].player + 1};
        ASSERT_EQ(order.above(between), static_cast<long long>(i) + 1);
    }
    EXPECT_EQ(order.above({-1, 0, 0}), static_cast<long long>(sorted.size()));
}

}  // namespace
