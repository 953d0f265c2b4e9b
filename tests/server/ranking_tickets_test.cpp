// Run tickets on the world board: a run stands only with a ticket of its
// own player that carried no other run, sent in time, and whose seed made
// the run's chance; copies of a run are refused however their bytes differ.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "digest.h"
#include "pages.h"
#include "ranking_harness.h"
#include "raw_client.h"
#include "replay/replay_file.h"
#include "runs.h"
#include "schema.h"
#include "world/protocol.h"

namespace {

using json = nlohmann::json;
namespace protocol = world_protocol;

std::string three_stages() { return source_file("tests/replays/three-stages.replay"); }

Replay decoded(const std::string& bytes) {
    Replay replay;
    EXPECT_EQ(decode_replay(bytes.data(), bytes.size(), &replay), ReplayRead::OK);
    return replay;
}

int port_of(const RankingServer& server) { return std::atoi(server.url().c_str() + server.url().rfind(':') + 1); }

struct IssuedTicket {
    std::string id, seed;  // hex, as the server answered
    long long issued_at = 0;
};

IssuedTicket issue(RankingServer& server, const std::string& key) {
    const Answer answer = server.post_ticket(key);
    EXPECT_EQ(answer.status, 201) << answer.body;
    const json body = json::parse(answer.body);
    IssuedTicket ticket{body["ticket"], body["seed"], body["issued_at"]};
    EXPECT_EQ(body["expires_at"], ticket.issued_at + protocol::TICKET_VALID_SECONDS);
    return ticket;
}

std::string id_of(const std::string& bytes) { return digest::to_hex(digest::sha256(bytes)); }

// What a refusal for the run's ticket says, or the status and body when it
// is no such refusal.
std::string refusal(const Answer& answer) {
    if (answer.status != 403) return std::to_string(answer.status) + " " + answer.body;
    const json body = json::parse(answer.body);
    EXPECT_EQ(body["status"], "refused");
    return body["reason"];
}

// The same run with the zlib stream's level bits changed (its check bits
// made to fit): other bytes, the same packed part, nothing a checksum sees.
std::string inert_bit_flipped(const std::string& bytes) {
    const Replay replay = decoded(bytes);
    std::string changed = bytes;
    // The packed part is the file's tail; its length is the u32 just before it.
    std::size_t at = bytes.size();
    for (std::size_t length_at = 0; length_at + 8 <= bytes.size(); ++length_at) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
        };
        const std::uint32_t compressed =
            byte(length_at + 4) | byte(length_at + 5) << 8 | byte(length_at + 6) << 16 | byte(length_at + 7) << 24;
        if (length_at + 8 + compressed == bytes.size() && compressed > 2) {
            at = length_at + 8;
            break;
        }
    }
    EXPECT_LT(at, bytes.size());
    // FLG: two bits of level (only informative), no dictionary, and five
    // check bits that make CMF * 256 + FLG a multiple of 31.
    const auto cmf = static_cast<unsigned>(static_cast<unsigned char>(changed[at]));
    const unsigned level = (static_cast<unsigned>(static_cast<unsigned char>(changed[at + 1])) ^ 0x40u) & 0xc0u;
    changed[at + 1] = static_cast<char>(level + (31 - (cmf * 256 + level) % 31) % 31);
    EXPECT_NE(changed, bytes);
    EXPECT_EQ(decoded(changed).tape, replay.tape) << "the change is inert";
    return changed;
}

// An honest run played by the scripted game with a ticket the service
// issued is accepted, dated by its ticket; every copy of it is refused,
// whoever sends it and however its bytes differ, and its owner sending it
// again is told it is on the board already.
TEST(RankingTickets, AnHonestTicketedRunStandsOnceAndItsCopiesAreRefused) {
    RankingServer server;
    server.start({"--workers", "1"});
    const std::string owner = player_key(1), thief = player_key(2);
    const IssuedTicket ticket = issue(server, owner);
    const std::string run = run_with_ticket("100", ticket.id, ticket.seed);
    ASSERT_EQ(decoded(run).format_version, REPLAY_FORMAT_TICKETED);
    ASSERT_EQ(decoded(run).ticket, ticket.id);
    // Issued 23 hours ago: still within its day, and the board's date is
    // the ticket's, not the header's (today's).
    server.sql().exec("UPDATE tickets SET issued_at = issued_at - interval '23 hours'");
    const Answer sent = server.post_run(run, owner);
    ASSERT_EQ(sent.status, 202) << sent.body;
    ASSERT_TRUE(server.wait_until_verified(60));
    const json status = json::parse(server.get("/api/v1/runs/" + id_of(run)).body);
    ASSERT_EQ(status["status"], "accepted") << status.dump();
    const json board = json::parse(server.get("/api/v1/board").body);
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["rows"][0]["date"], pages::date(ticket.issued_at - 23 * 3600));

    Replay dated = decoded(run);
    dated.date ^= 1;  // one bit of the header's date: no checksum covers it
    Replay renamed = decoded(run);
    renamed.name = "THIEF";
    struct Case {
        const char* what;
        std::string bytes;
        std::string key;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"the same bytes from another key", run, thief, protocol::TICKET_OF_ANOTHER_PLAYER},
        {"a date bit flipped, from another key", encode_replay(dated), thief, protocol::TICKET_OF_ANOTHER_PLAYER},
        {"an inert bit of the stream flipped, from another key", inert_bit_flipped(run), thief,
         protocol::TICKET_OF_ANOTHER_PLAYER},
        {"a new typed name, from another key", encode_replay(renamed), thief, protocol::TICKET_OF_ANOTHER_PLAYER},
        {"a date bit flipped, from its owner", encode_replay(dated), owner, protocol::TICKET_ALREADY_USED},
        {"an inert bit of the stream flipped, from its owner", inert_bit_flipped(run), owner,
         protocol::TICKET_ALREADY_USED},
        {"a new typed name, from its owner", encode_replay(renamed), owner, protocol::TICKET_ALREADY_USED},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(server.post_run(c.bytes, c.key)), c.reason) << c.what;

    const Answer again = server.post_run(run, owner);
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(json::parse(again.body)["error"], protocol::RUN_ALREADY_ON_BOARD);
    EXPECT_EQ(json::parse(again.body)["id"], id_of(run));
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 1);
    EXPECT_EQ(json::parse(server.get("/api/v1/board").body)["total"], 1);
}

// Each rule of the ticket, broken once: refused with its reason, nothing stored.
TEST(RankingTickets, ARunWithoutItsOwnFreshTicketAndSeedIsRefused) {
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string key = player_key(1);
    const std::string golden = three_stages();

    // The tests' own client: the golden run's chosen generator, sent under
    // a real ticket of the key (a game that tried seeds offline).
    Replay chosen = decoded(golden);
    chosen.format_version = REPLAY_FORMAT_TICKETED;
    chosen.ticket = issue(server, key).id;
    Replay unknown = chosen;
    unknown.ticket = std::string(32, 'a');
    // A ticket issued longer ago than it is valid and its run may be sent.
    const std::string expired = server.ticketed(golden, key);
    server.sql().exec(
        "UPDATE tickets SET issued_at = now() - interval '25 hours 1 minute' WHERE encode(id, 'hex') = $1",
        {db::text(decoded(expired).ticket)});
    // A ticket that carries a pending run already, and another run with it.
    const std::string first = server.ticketed(golden, key);
    ASSERT_EQ(server.post_run(first, key).status, 202);
    Replay second = decoded(first);
    second.date += 60;

    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a format 2 run", golden, protocol::NO_TICKET},
        {"a ticket the server never issued", encode_replay(unknown), protocol::NO_TICKET},
        {"a chosen seed under a real ticket", encode_replay(chosen), protocol::NOT_THE_TICKETS_SEED},
        {"an expired ticket", expired, protocol::TICKET_EXPIRED},
        {"a ticket used twice", encode_replay(second), protocol::TICKET_ALREADY_USED},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(server.post_run(c.bytes, key)), c.reason) << c.what;
    EXPECT_EQ(server.count("SELECT count(*) FROM runs"), 1);

    // A ticket of another key is its key's alone.
    EXPECT_EQ(refusal(server.post_run(server.ticketed(golden, key), player_key(2))),
              protocol::TICKET_OF_ANOTHER_PLAYER);
    // Tickets want a key, as runs do.
    EXPECT_EQ(server.post_ticket("").status, 400);
    EXPECT_EQ(server.post_ticket("0123").status, 400);
}

TEST(RankingTickets, TicketsPastTheirRateLimitWaitTheirTurn) {
    RankingServer server;
    server.start({"--workers", "0", "--ticket-key-burst", "2", "--ticket-key-per-minute", "1"});
    EXPECT_EQ(server.post_ticket(player_key(1)).status, 201);
    EXPECT_EQ(server.post_ticket(player_key(1)).status, 201);
    const Answer limited = server.post_ticket(player_key(1));
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.retry_after), 1);
    EXPECT_EQ(server.post_ticket(player_key(2)).status, 201);
    EXPECT_EQ(server.count("SELECT count(*) FROM tickets"), 3);
    // Every seed drawn anew.
    EXPECT_EQ(server.count("SELECT count(DISTINCT seed) FROM tickets"), 3);
}

// However often a player may ask, it holds only so many tickets that carry
// no run: no drawing of seeds by the hundred to play the best one. A ticket
// that carries a run, or that ran out, makes room.
TEST(RankingTickets, APlayerHoldsOnlyAFewOpenTickets) {
    RankingServer server;
    server.start({"--workers", "0", "--ticket-key-burst", "100"});
    const std::string key = player_key(1);
    std::vector<IssuedTicket> held;
    for (int i = 0; i < protocol::MOST_OPEN_TICKETS; ++i) held.push_back(issue(server, key));
    const Answer full = server.post_ticket(key);
    EXPECT_EQ(full.status, 429) << full.body;
    EXPECT_GE(std::stoi(full.retry_after), 24 * 3600);
    EXPECT_EQ(server.post_ticket(player_key(2)).status, 201) << "another player's are its own";

    Replay run = decoded(three_stages());
    run.format_version = REPLAY_FORMAT_TICKETED;
    run.ticket = held[0].id;
    server.sql().exec("UPDATE tickets SET seed = $1 WHERE encode(id, 'hex') = $2",
                      {db::bytes(seed_of(run.generator)), db::text(held[0].id)});
    ASSERT_EQ(server.post_run(encode_replay(run), key).status, 202);
    EXPECT_EQ(server.post_ticket(key).status, 201) << "the ticket that carries a run makes room";
    EXPECT_EQ(server.post_ticket(key).status, 429);
    server.sql().exec("UPDATE tickets SET issued_at = now() - interval '26 hours' WHERE encode(id, 'hex') = $1",
                      {db::text(held[1].id)});
    EXPECT_EQ(server.post_ticket(key).status, 201) << "the ticket that ran out makes room";
}

// A run longer than the bound: its header says so and the door refuses it;
// its header lies and the worker stops at the bound.
TEST(RankingTickets, ARunLongerThanTheGameTakesIsRefusedBeforeItIsPlayedOut) {
    RankingServer server;
    server.start({"--workers", "1"});
    const std::string key = player_key(1);
    const IssuedTicket ticket = issue(server, key);
    const std::string long_run = run_with_ticket(std::to_string(protocol::MAX_RUN_FRAMES), ticket.id, ticket.seed);
    ASSERT_GT(decoded(long_run).frames, protocol::MAX_RUN_FRAMES);
    EXPECT_EQ(refusal(server.post_run(long_run, key)), protocol::run_too_long_reason());

    Replay lying = decoded(long_run);
    lying.frames = 6000;
    const std::string lie = encode_replay(lying);
    ASSERT_EQ(server.post_run(lie, key).status, 202);
    ASSERT_TRUE(server.wait_until_verified(60));
    const json status = json::parse(server.get("/api/v1/runs/" + id_of(lie)).body);
    EXPECT_EQ(status["status"], "refused");
    EXPECT_EQ(status["reason"], protocol::run_too_long_reason());
    // Stopped at the bound, not at the run's end.
    EXPECT_GT(status["frames"].get<long long>(), protocol::MAX_RUN_FRAMES);
    EXPECT_LE(status["frames"].get<long long>(), protocol::MAX_RUN_FRAMES + 2);
    EXPECT_EQ(server.count("SELECT count(*) FROM runs WHERE cpu_ms IS NOT NULL"), 1);
}

// Long runs within the bound from one address, each under a key of its
// own: the address's verification budget runs out and it gets 429 with
// Retry-After, while a run from another address is taken and verified.
// The same for the runs of one key.
TEST(RankingTickets, AFloodOfCostlyRunsMeetsItsCpuBudget) {
    const std::string idle = idle_replay(30000);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool one_key;
    };
    const std::vector<Case> cases = {
        {"per address", {"--address-cpu-ms-per-minute", "300"}, false},
        {"per key", {"--key-cpu-ms-per-minute", "300"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RankingServer server;
        // No worker yet: the honest run below waits only for the flood
        // that was taken.
        std::vector<std::string> options = {"--workers", "0"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        server.start(options);
        int taken = 0;
        Answer last;
        for (int i = 0; i < 40; ++i) {
            const std::string key = player_key(c.one_key ? 1 : 10 + i);
            last = server.post_run(server.ticketed(idle, key), key);
            if (last.status != 202) break;
            ++taken;
        }
        EXPECT_EQ(last.status, 429) << last.body;
        EXPECT_GE(std::stoi(last.retry_after), 1);
        // Each costs what its frames will: the budget of 300 ms takes as
        // many as it holds (and one more, should the loop take many seconds
        // of the budget's refill, 5 ms a second).
        const double cost = runs::verification_cost_ms(
            decoded(idle).frames, static_cast<double>(decoded(idle).tape.size()), protocol::MAX_RUN_FRAMES);
        EXPECT_GE(taken, static_cast<int>(300 / cost));
        EXPECT_LE(taken, static_cast<int>(300 / cost) + 1);
        server.start_worker();
        server.start_worker();

        // An honest run from another address (and its own key) is taken and verified.
        const std::string other = player_key(99);
        const std::string honest = server.ticketed(three_stages(), other);
        const RawAnswer answer =
            request_from("127.0.0.2", port_of(server),
                         http_request("POST", "/api/v1/runs", "X-Varnholt-Player: " + other + "\r\n", honest));
        EXPECT_EQ(answer.status, 202) << answer.body;
        ASSERT_TRUE(server.wait_until_verified(60));
        EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + id_of(honest)).body)["status"], "accepted");
    }
}

}  // namespace

namespace {

// `varnholt-ranking review ARGUMENTS` against the test's database, as its
// owner; its exit status, and what it printed in *out.
int review(const RankingServer& server, const std::string& arguments, std::string* out) {
    return run_shell(shell_quoted(VARNHOLT_RANKING_BINARY) + " review " + arguments + " --database " +
                         shell_quoted(server.database()),
                     out);
}

int exit_status(int shell_status) { return WIFEXITED(shell_status) ? WEXITSTATUS(shell_status) : -1; }

// The tests' bot shoots every enemy where it stands in a frame or two: its
// run verifies and is accepted, but its numbers are beyond a person's and
// it is flagged; the operator hides it with a reason and approves the
// honest run, and the trail keeps both.
TEST(RankingReview, ABotsRunIsFlaggedAndHiddenByAReviewThatLeavesATrail) {
    RankingServer server;
    server.start({"--workers", "1"});
    const std::string bot_key = player_key(1);
    const IssuedTicket ticket = issue(server, bot_key);
    const std::string bot = run_with_ticket("bot", ticket.id, ticket.seed);
    const std::string honest = server.ticketed(three_stages(), player_key(2));
    ASSERT_EQ(server.post_run(bot, bot_key).status, 202);
    ASSERT_EQ(server.post_run(honest, player_key(2)).status, 202);
    ASSERT_TRUE(server.wait_until_verified(60));
    const auto flags = [&server](const std::string& run) {
        return server.sql().exec("SELECT flags FROM runs WHERE encode(id, 'hex') = $1", {db::text(run)}).get(0, 0);
    };
    const auto numbers = [&server](const std::string& run) {
        const db::Result row = server.sql().exec(
            "SELECT concat_ws(' ', shots_per_1000_frames, median_reaction_ms, fastest_reaction_ms, "
            "pointer_per_frame, clock_ms_per_frame, quick_falls) FROM runs WHERE encode(id, 'hex') = $1",
            {db::text(run)});
        return row.get(0, 0);
    };
    ASSERT_EQ(json::parse(server.get("/api/v1/runs/" + id_of(bot)).body)["status"], "accepted");
    EXPECT_NE(flags(id_of(bot)).find("reaction"), std::string::npos)
        << flags(id_of(bot)) << ": " << numbers(id_of(bot));
    EXPECT_EQ(flags(id_of(honest)), "") << numbers(id_of(honest));
    EXPECT_EQ(json::parse(server.get("/api/v1/board").body)["total"], 2);
    EXPECT_NE(server.get("/").body.find("awaiting review"), std::string::npos);

    std::string out;
    ASSERT_EQ(exit_status(review(server, "list", &out)), 0) << out;
    EXPECT_NE(out.find(id_of(bot)), std::string::npos) << out;
    EXPECT_NE(out.find("FLAGGED: reaction"), std::string::npos) << out;
    EXPECT_EQ(exit_status(review(server, "hide " + id_of(bot), &out)), 2) << "a hide wants its reason";
    ASSERT_EQ(exit_status(review(server, "hide " + id_of(bot) + " --reason 'aimed by a program <b>'", &out)), 0) << out;
    ASSERT_EQ(exit_status(review(server, "approve " + id_of(honest), &out)), 0) << out;
    EXPECT_EQ(exit_status(review(server, "approve " + std::string(64, '0'), &out)), 1) << out;

    // Off the board; its player's page says why; its status says it stands nowhere.
    const json board = json::parse(server.get("/api/v1/board").body);
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["rows"][0]["run"], id_of(honest));
    EXPECT_EQ(board["rows"][0]["review"], "reviewed");
    const std::string tag = server.sql()
                                .exec(
                                    "SELECT p.tag FROM runs r JOIN players p ON p.id = r.player "
                                    "WHERE encode(r.id, 'hex') = $1",
                                    {db::text(id_of(bot))})
                                .get(0, 0);
    const std::string page = server.get("/players/" + tag).body;
    EXPECT_NE(page.find("aimed by a program &lt;b&gt;"), std::string::npos) << page;
    EXPECT_EQ(server.get("/").body.find(id_of(bot)), std::string::npos);
    EXPECT_NE(server.get("/").body.find("確認済み"), std::string::npos);
    const json status = json::parse(server.get("/api/v1/runs/" + id_of(bot)).body);
    EXPECT_EQ(status["status"], "refused");
    EXPECT_EQ(status["reason"], "hidden by review: aimed by a program <b>");
    EXPECT_EQ(refusal(server.post_run(bot, bot_key)), protocol::TICKET_ALREADY_USED) << "sent again, it stays off";

    // The trail: who (the operator's login and the database's role), what, why, when.
    const db::Result trail = server.sql().exec(
        "SELECT encode(run, 'hex'), action, reason, operator, db_role, at > now() - interval '1 minute' "
        "FROM review_trail ORDER BY id");
    ASSERT_EQ(trail.rows(), 2);
    EXPECT_EQ(trail.get(0, 0), id_of(bot));
    EXPECT_EQ(trail.get(0, 1), "hide");
    EXPECT_EQ(trail.get(0, 2), "aimed by a program <b>");
    passwd entry{};
    passwd* user = nullptr;
    char names[4096];
    ASSERT_EQ(getpwuid_r(geteuid(), &entry, names, sizeof names, &user), 0);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(trail.get(0, 3), std::string(user->pw_name));
    EXPECT_EQ(trail.get(0, 4), "varnholt-ranking-owner");
    EXPECT_EQ(trail.get(0, 5), "t");
    EXPECT_EQ(trail.get(1, 1), "approve");
    ASSERT_EQ(exit_status(review(server, "show " + id_of(bot), &out)), 0) << out;
    EXPECT_NE(out.find("hide by"), std::string::npos) << out;
    EXPECT_NE(out.find("review hidden: aimed by a program <b>"), std::string::npos) << out;
}

// Runs that stood before tickets stay on the board through the migration,
// marked so; the migration is the versioned next one.
TEST(RankingReview, RunsAcceptedBeforeTicketsStayMarkedSo) {
    RankingServer server;
    server.start({"--workers", "0"});
    server.stop_service();
    server.start_db();
    db::Connection& sql = server.sql();
    sql.exec("DROP SCHEMA public CASCADE");
    sql.exec("CREATE SCHEMA public");
    sql.exec("GRANT USAGE ON SCHEMA public TO PUBLIC");
    schema::migrate(sql, "varnholt-ranking", 3);
    ASSERT_EQ(schema::version(sql), 3);
    sql.exec("INSERT INTO players (key_hash, tag) VALUES ('\\x01', '00000001')");
    sql.exec(
        "INSERT INTO runs (id, player, replay, address, game_version, status, score, stages, frames, name, "
        "  played_at, accepted_order, verified_at) "
        "SELECT sha256('\\x02'), id, '\\x03', '127.0.0.1', '1.0', 'accepted', 500, 1, 900, '', 1797441361, "
        "  nextval('accepted_order'), now() FROM players");
    sql.exec(
        "INSERT INTO board (player, run, score, accepted_order) SELECT player, id, score, accepted_order FROM runs");

    server.start({"--workers", "0"});
    EXPECT_EQ(schema::version(server.sql()), 4);
    const json board = json::parse(server.get("/api/v1/board").body);
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["rows"][0]["before_tickets"], true);
    EXPECT_EQ(board["rows"][0]["review"], "awaiting review");
    EXPECT_EQ(json::parse(server.get("/api/v1/runs/" + board["rows"][0]["run"].get<std::string>()).body)["reason"],
              protocol::ACCEPTED_BEFORE_TICKETS);
    EXPECT_NE(server.get("/").body.find(protocol::ACCEPTED_BEFORE_TICKETS), std::string::npos);
}

}  // namespace
