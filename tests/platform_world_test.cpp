// The world ranking, the game's side: the server's address, the player's
// key file, one replay sent and its verdict, --submit, the saved replays
// sent in the background through the outbox, and the run tickets kept. The server is a small
// peer on 127.0.0.1 (world_peer.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/private_files.h"
#include "platform/platform.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/run_ticket.h"
#include "scoped_env.h"
#include "settings/settings.h"
#include "shell/submit.h"
#include "test_files.h"
#include "world/world.h"
#include "world_peer.h"

namespace {

namespace fs = std::filesystem;

// An id or key of this form is 32 lowercase hex digits, that is 128 bits. The length check carries
// the empty string, in which no wrong character would be found; uppercase digits fail.
bool is_key(const std::string& key) {
    return key.size() == 32 && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The bytes of a replay file the game would save, told apart by `name`.
std::string replay_bytes(const std::string& name, int score = 100) {
    // The fields set here are enough for the encoder to give a real replay file, which the
    // background sender demands: it sets aside a file whose magic is wrong. Two different names
    // give two different bodies, so a peer can tell which replay it received.
    Replay replay;
    replay.score = score;
    replay.stages = 1;
    replay.name = name;
    return encode_replay(replay);
}

// A folder per test (ctest runs them side by side) that holds the player's
// data and settings: XDG_DATA_HOME and XDG_CONFIG_HOME point into it.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Held by members and not by locals of SetUp, so both variables stay set through the
        // test's body and TearDown.
        data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (folder_ / "data").c_str());
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (folder_ / "config").c_str());
    }
    // Needed when an ASSERT leaves a test early: the sender's thread would go on working in a
    // folder about to be removed. TearDown runs before the members are destroyed. Many tests have
    // stopped the sender themselves by now and others never started one, so stop_sending() must
    // bear both.
    void TearDown() override { world::stop_sending(); }
    // Spelled out by hand instead of asking world::player_key_path(), so that the tests check that
    // function against it.
    fs::path key_file() const { return folder_ / "data" / "varnholt" / "player.key"; }
    fs::path outbox() const { return folder_ / "replays" / "outbox"; }
    void set_server(const std::string& url) {
        // Replaces the whole settings file, so a test may call it again for each new peer. An
        // empty url still writes the line "server = " with no value.
        write_bytes(folder_ / "config" / "varnholt" / "settings.ini", "[world]\nserver = " + url + "\n");
    }
    // Names everything in the outbox, folders such as "refused" and stray files included, not just
    // replays. A missing outbox counts as empty. Directory order is unspecified, hence the sort;
    // as replay names begin with date and time, sorted also means oldest first.
    std::vector<std::string> waiting() const {
        std::vector<std::string> names;
        if (fs::exists(outbox()))
            for (const auto& entry : fs::directory_iterator(outbox())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Waits up to `seconds` for `done`.
    template <class Done>
    bool eventually(Done done, int seconds = 10) {
        // Fifty looks a second, 20 ms apart: the default 10 seconds allow 500 of them. The call
        // after the loop catches a condition that came true during the last sleep. A timeout
        // returns false and fails nothing by itself, so callers wrap this in ASSERT_TRUE.
        for (int i = 0; i < seconds * 50; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The order of these members matters: folder_ is initialised from temp_, and since destruction
    // runs backwards the environment overrides go before the folder does.
    TempFolder temp_;
    const fs::path folder_ = temp_.path();
    std::unique_ptr<ScopedEnv> data_, config_;
};

// ------------------------------------------------------------ the address

TEST(WorldAddress, OnlyHttpAndHttpsAddressesOfAHostNameAServer) {
    struct Case {
        const char* url;
        bool usable;
    };
    // server_problem() answers with a text, empty when the address can be used. The scheme is
    // matched whatever its case. A query or a fragment is refused because the interface's path is
    // appended to the address: after "?key=1" or "#top" it would become part of that and no longer
    // name a path.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true}, {"https://ranking.example.org/varnholt/", true},
        {"HTTP://127.0.0.1", true},      {"http://[::1]:8080", true},
        {"ftp://127.0.0.1/", false},     {"file:///etc/passwd", false},
        {"127.0.0.1:8080", false},       {"http://", false},
        {"http://host/a b", false},      {"http://host/\x1b[2J", false},
        {"http://host/?key=1", false},   {"http://host/#top", false},
        {"javascript:alert(1)", false},  {"gopher://host", false},
    };
    for (const Case& c : cases) EXPECT_EQ(world::server_problem(c.url).empty(), c.usable) << c.url;
    EXPECT_FALSE(world::server_problem("http://host/" + std::string(world::MAX_SERVER_URL, 'a')).empty());
}

TEST(WorldShown, TheServersWordsNeverSteerTheTerminal) {
    struct Case {
        std::string words, shown;
    };
    const std::string euro = "\xe2\x82\xac";
    // A well-formed character that may not be shown becomes one '?', however many bytes it has: C2
    // 9B gives one. Bytes that form no valid UTF-8 become one '?' each: the surrogate ED A0 80
    // gives three. The literals are split after some escapes because a hex escape swallows every
    // hex digit that follows: "\x9b31" would be read as a single escape.
    const Case cases[] = {
        {"departed at frame 812", "departed at frame 812"},
        {"Sp\xc3\xa4t \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xaf",
         "Sp\xc3\xa4t \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xaf"},
        // C0, DEL, and C1 as UTF-8 (CSI U+009B, NEL U+0085)
        {"a\x1b[2Jb\rc\nd\x7f", "a?[2Jb?c?d?"},
        {"a\xc2\x9b"
         "31mb\xc2\x85"
         "c",
         "a?31mb?c"},
        // the direction marks: RLO, LRM, RLM, LRE..PDF, LRI..PDI, ALM; the line separators
        {"a\xe2\x80\xae"
         "cba",
         "a?cba"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa9\xd8\x9c\xe2\x80\xa8\xe2\x80\xa9",
         "?????????"},
        // no UTF-8: a stray byte, an overlong '/', a cut sequence, a surrogate, past U+10FFFF
        {"a\xff"
         "b",
         "a?b"},
        {"\xc0\xaf", "??"},
        {"\xe2\x82", "??"},
        {"\xed\xa0\x80", "???"},
        {"\xf4\x90\x80\x80", "????"},
        // cut to MAX_SHOWN_BYTES at a whole character
        {std::string(1000, 'x'), std::string(world::MAX_SHOWN_BYTES, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(world::shown(c.words), c.shown) << c.words;
    std::string euros;
    for (int i = 0; i < 200; ++i) euros += euro;
    const std::string cut = world::shown("x" + euros);
    // One byte followed by three-byte characters makes a cut at the plain byte limit likely to
    // fall inside a euro sign. The size expected is the x plus as many whole euros as fit: with a
    // limit of 300 that would be 299 / 3 = 99 euros and 298 bytes. The 601 bytes put in must
    // exceed the limit for this to hold.
    EXPECT_EQ(cut.size(), 1 + 3 * ((world::MAX_SHOWN_BYTES - 1) / 3));
    EXPECT_EQ(cut.substr(cut.size() - 3), euro);
}

TEST(WorldSettings, TheServerIsReadKeptAndEmptyByDefault) {
    EXPECT_EQ(settings::Values().world_server, "");
    // The space before the line end is not part of the value, and neither the comment nor the
    // sections left out count as problems.
    const settings::File file =
        settings::parse("[sound]\nmute = 1\n[world]\nserver = http://127.0.0.1:8080/ \n# a note\n");
    EXPECT_EQ(file.values.world_server, "http://127.0.0.1:8080/");
    EXPECT_EQ(file.problems, 0);
    // A rewrite keeps the address where it stood; a file that names none
    // gets no line for it, and a fresh file none either.
    const std::string rewritten = settings::format(file, file.values);
    // format() works from the parsed file, so the note after the address survives; the trailing
    // space does not.
    EXPECT_NE(rewritten.find("[world]\nserver = http://127.0.0.1:8080/\n# a note\n"), std::string::npos) << rewritten;
    const std::string fresh = settings::format(settings::File(), settings::Values());
    EXPECT_EQ(fresh.find("world"), std::string::npos) << fresh;
    // The third way: the file has no address but the values do, so a line has to be added. Parsing
    // the result again checks it without fixing where the line goes.
    settings::Values chosen;
    chosen.world_server = "https://ranking.example.org";
    const std::string added = settings::format(settings::parse(fresh), chosen);
    EXPECT_EQ(settings::parse(added).values.world_server, "https://ranking.example.org") << added;
}

// ------------------------------------------------------------- the player

TEST_F(WorldTest, TheKeyIsMadeOnceReadableByThePlayerAloneAndKept) {
    std::string key, again, problem;
    // Nothing has made the data folder yet; the fixture merely points the variable at it.
    // player_key() therefore creates the folder as well as the file, and the modes below are its
    // doing.
    ASSERT_TRUE(world::player_key(world::player_key_path(), &key, &problem)) << problem;
    EXPECT_EQ(world::player_key_path(), key_file().string());
    EXPECT_TRUE(is_key(key)) << key.size();
    // One line, the key and a line feed. Other tests rely on this form when they compare the key a
    // peer received, plus "\n", with the file.
    EXPECT_EQ(read_bytes(key_file()), key + "\n");
    EXPECT_EQ(file_mode(key_file()), 0600u);
    EXPECT_EQ(file_mode(key_file().parent_path()), 0700u);
    // The file exists now, so this call has to read it. Making a new key here would turn the same
    // player into another one for the server.
    ASSERT_TRUE(world::player_key(key_file().string(), &again, &problem));
    EXPECT_EQ(again, key);
    // Another player (another folder) gets another key.
    std::string other;
    ASSERT_TRUE(world::player_key((folder_ / "other" / "player.key").string(), &other, &problem));
    EXPECT_NE(other, key);
    // The first check says the folder is not empty, the second that it holds one entry. Each
    // builds a fresh iterator because a directory_iterator can be walked once.
    EXPECT_EQ(fs::directory_iterator(key_file().parent_path()) != fs::directory_iterator(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left beside the key";
}

TEST_F(WorldTest, ADamagedKeyFileIsKeptAndNothingIsSent) {
    const std::string good(32, 'b');
    // In order: an empty file, an empty line, too few digits, the right length in wrong
    // characters, a digit too many, and a good key followed by a second line. The last shows that
    // the whole file is judged and not just its first line.
    const char* damaged[] = {"",
                             "\n",
                             "abc\n",
                             "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\n",
                             "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n",
                             "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nmore\n"};
    for (const char* text : damaged) {
        write_bytes(key_file(), text);
        std::string key, problem;
        // An existing file that does not hold a key is an error, not a reason to make a new one:
        // that would destroy what the player may still be able to mend. The message names the path
        // so that the file can be found.
        EXPECT_FALSE(world::player_key(key_file().string(), &key, &problem)) << text;
        EXPECT_NE(problem.find(key_file().string()), std::string::npos) << problem;
        EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
        EXPECT_EQ(read_bytes(key_file()), text) << "a damaged key file is left as it was";
    }
    // A key the player keeps with a Windows line end still reads.
    write_bytes(key_file(), good + "\r\n");
    std::string key, problem;
    EXPECT_TRUE(world::player_key(key_file().string(), &key, &problem)) << problem;
    EXPECT_EQ(key, good);
}

TEST_F(WorldTest, TheKeyFileIsFoundByXdgDataHomeThenHome) {
    {
        ScopedEnv home("HOME", "/home/player");
        // An XDG path that is empty or relative counts as unset, and HOME decides.
        for (const char* unusable : {"", "relative/data"}) {
            ScopedEnv data("XDG_DATA_HOME", unusable);
            EXPECT_EQ(world::player_key_path(), "/home/player/.local/share/varnholt/player.key") << unusable;
        }
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(world::player_key_path(), "/srv/data/varnholt/player.key");
    }
    // A relative HOME is no more a base folder for the key than for the
    // settings: the key would be made wherever the game happens to run.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // These locals cover the fixture's own overrides. They are destroyed before the fixture's
    // members, so the overrides are undone in the reverse of the order they were made.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    // The cast gives the braced list a single element type: a bare nullptr beside string literals
    // would not deduce.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/home", "."}) {
        ScopedEnv home("HOME", unusable);
        EXPECT_EQ(world::player_key_path(), "") << (unusable ? unusable : "unset");
        EXPECT_EQ(settings::file_path(), "") << (unusable ? unusable : "unset");
        std::string key, problem;
        // An empty path means that no place was found. player_key() has to report that and must
        // not try to open a file of that name.
        EXPECT_FALSE(world::player_key(world::player_key_path(), &key, &problem));
        EXPECT_NE(problem.find("no place for the player key"), std::string::npos) << problem;
    }
}

// ------------------------------------------------------------ one replay

TEST(WorldSend, AReplayIsPostedWithTheKeyInItsHeaderAndTheBytesAsTheyAre) {
    WorldPeer peer([](const WorldPeer::Request&, httplib::Response& out) {
        WorldPeer::json(out, 202, R"({"id":")" + peer_run_id() + R"(","status":"pending","status_url":"/x"})");
    });
    const std::string key(32, 'c');
    // The length is given because the constructor would otherwise stop at the zero byte: four
    // letters and five more bytes make 9. A zero, a byte that is no UTF-8 and a CR LF would each
    // be changed or cut by code that treats the body as text.
    const std::string bytes("VRPL\0\x01\xff\r\n", 9);
    // The address ends in a slash here; the path checked below must still come out with a single
    // one.
    const world::Sent sent = world::send_run(peer.url() + "/", key, bytes);
    EXPECT_EQ(sent.outcome, world::Sent::Outcome::TAKEN) << sent.reason;
    EXPECT_EQ(sent.id, peer_run_id());
    EXPECT_EQ(sent.status, "pending");
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/v1/runs");
    EXPECT_EQ(requests[0].key, key);
    EXPECT_EQ(requests[0].content_type, "application/octet-stream");
    EXPECT_EQ(requests[0].body, bytes);
}

TEST(WorldSend, EachAnswerOfTheServerMeansWhatTheInterfaceSays) {
    using Outcome = world::Sent::Outcome;
    struct Case {
        int status;
        const char* body;
        const char* retry_after;
        Outcome outcome;
        const char* reason;  // a part of the reason
        int retry;
    };
    const std::string id = peer_run_id('0');
    // Among these answers just 400 and 413 refuse the replay for good, which matters because the
    // background sender moves a refused replay aside. 429 and 503 mean a later try, after
    // Retry-After or 5 seconds when the header is absent. Anything not understood, a 202 without a
    // proper id included, is taken as no world ranking server there. A run already accepted in the
    // 202 is TAKEN like a pending one.
    const Case cases[] = {
        {202, R"({"id":"0000000000000000000000000000000000000000000000000000000000000000","status":"accepted"})",
         nullptr, Outcome::TAKEN, "", 0},
        {400, R"({"error":"not a replay: wrong magic"})", nullptr, Outcome::REFUSED, "not a replay: wrong magic", 0},
        {400, R"({"error":"bad\u001b[31m red"})", nullptr, Outcome::REFUSED, "bad?[31m red", 0},
        {400, "junk", nullptr, Outcome::REFUSED, "not a replay", 0},
        {413, "", nullptr, Outcome::REFUSED, "larger", 0},
        {429, R"({"error":"slow down"})", "7", Outcome::BUSY, "less often", 7},
        {503, "", "2", Outcome::BUSY, "busy", 2},
        {503, "", nullptr, Outcome::BUSY, "busy", 5},
        {500, "", nullptr, Outcome::UNREACHABLE, "answered 500", 0},
        {202, R"({"id":"../../etc","status":"pending"})", nullptr, Outcome::UNREACHABLE, "not the world", 0},
        {202, "<html>a portal</html>", nullptr, Outcome::UNREACHABLE, "not the world", 0},
        {302, "", nullptr, Outcome::UNREACHABLE, "answered 302", 0},
    };
    for (const Case& c : cases) {
        WorldPeer peer([&c](const WorldPeer::Request&, httplib::Response& out) {
            WorldPeer::json(out, c.status, c.body);
            if (c.retry_after != nullptr) out.set_header("Retry-After", c.retry_after);
            // Nothing is expected to listen at this address, so a client that followed the
            // redirect would report a failed connection and not "answered 302". Following it would
            // also carry the player's key to whatever host the answer names.
            if (c.status == 302) out.set_header("Location", "http://127.0.0.1:1/api/v1/runs");
        });
        // "replay" is no replay file: send_run() posts the bytes it is given and leaves their
        // judging to the server. The check for a replay's magic belongs to the outbox's sender.
        const world::Sent sent = world::send_run(peer.url(), std::string(32, 'd'), "replay");
        EXPECT_EQ(sent.outcome, c.outcome) << c.status << " " << c.body;
        // An empty expected reason is found in any string, so the TAKEN row leaves the reason
        // unchecked.
        EXPECT_NE(sent.reason.find(c.reason), std::string::npos) << sent.reason;
        EXPECT_EQ(sent.retry_after, c.retry) << c.status;
        EXPECT_EQ(peer.requests().size(), 1u) << "a redirect is not followed";
    }
}

TEST(WorldSend, NoServerListeningIsUnreachable) {
    const world::Sent sent = world::send_run(silent_address(), std::string(32, 'e'), "replay");
    EXPECT_EQ(sent.outcome, world::Sent::Outcome::UNREACHABLE);
    EXPECT_NE(sent.reason.find("cannot reach the server"), std::string::npos) << sent.reason;
    EXPECT_EQ(sent.reason.find("127.0.0.1"), std::string::npos) << "the address is not repeated";
}

// A peer that takes every run and answers its verdict after `pending` questions.
WorldPeer::Answer judging(int pending, const std::string& verdict, std::vector<int> busy_posts = {}) {
    // The counters live behind shared pointers because the lambda's own captures are constant and
    // would be duplicated with each copy of it; this way all copies count together. Each entry of
    // busy_posts turns away one POST with that many seconds to wait. With pending 2 and busy {1} a
    // client meets 429, 202, pending, pending, verdict.
    auto asked = std::make_shared<int>(0);
    auto posts = std::make_shared<int>(0);
    return [=](const WorldPeer::Request& request, httplib::Response& out) {
        if (request.method == "POST") {
            if (*posts < static_cast<int>(busy_posts.size())) {
                out.set_header("Retry-After", std::to_string(busy_posts[(*posts)++]));
                WorldPeer::json(out, 429, R"({"error":"slow down"})");
                return;
            }
            WorldPeer::json(out, 202, R"({"id":")" + peer_run_id() + R"(","status":"pending"})");
        } else if (request.path != "/api/v1/runs/" + peer_run_id()) {
            // A question for any other run gets no verdict, so a client that asks with the wrong
            // id cannot pass a test by luck.
            WorldPeer::json(out, 404, R"({"error":"unknown"})");
        } else if ((*asked)++ < pending) {
            WorldPeer::json(out, 200, R"({"id":")" + peer_run_id() + R"(","status":"pending"})");
        } else {
            WorldPeer::json(out, 200, verdict);
        }
    };
}

TEST(WorldSubmit, TheVerdictIsAskedForUntilTheServerHasOne) {
    struct Case {
        const char* verdict;
        std::vector<int> busy;
        world::Verdict::Outcome outcome;
        long rank, of;
        const char* reason;
    };
    // The ranks stay 0 for a refused run. The score is left out of the last answer, which is
    // accepted all the same, and its one busy second fits easily within the 10,000 ms allowed.
    const Case cases[] = {
        {R"({"status":"accepted","score":56700,"rank":12,"of":3456})",
         {},
         world::Verdict::Outcome::ACCEPTED,
         12,
         3456,
         ""},
        {R"({"status":"refused","reason":"departed at frame 812"})",
         {},
         world::Verdict::Outcome::REFUSED,
         0,
         0,
         "departed at frame 812"},
        {R"({"status":"accepted","rank":1,"of":1})", {1}, world::Verdict::Outcome::ACCEPTED, 1, 1, ""},
    };
    for (const Case& c : cases) {
        WorldPeer peer(judging(2, c.verdict, c.busy));
        const world::Verdict verdict = world::submit_run(peer.url(), std::string(32, 'f'), "replay", 10000);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.verdict << ": " << verdict.reason;
        EXPECT_EQ(verdict.rank, c.rank);
        EXPECT_EQ(verdict.of, c.of);
        EXPECT_EQ(verdict.reason, c.reason);
        // One POST that is taken, one more for each busy answer, then three questions: two
        // answered pending and the third with the verdict. For the last case that makes 1 + 1 + 3
        // = 5.
        EXPECT_EQ(peer.requests().size(), 1 + c.busy.size() + 3) << c.verdict;
    }
}

TEST(WorldSubmit, ARunStillPendingOrABusyServerGivesNoVerdictInTime) {
    // A thousand pending answers are there to outlast the limit of 600 ms, so the client ends by
    // its own clock and not because a verdict came.
    WorldPeer pending(judging(1000, "{}"));
    world::Verdict verdict = world::submit_run(pending.url(), std::string(32, 'f'), "replay", 600);
    EXPECT_EQ(verdict.outcome, world::Verdict::Outcome::UNKNOWN);
    EXPECT_NE(verdict.reason.find("no verdict within"), std::string::npos) << verdict.reason;
    EXPECT_NE(verdict.reason.find(peer_run_id()), std::string::npos) << "the run's id, to look it up later";

    // Asked to come back after the limit, the client gives up at once: it
    // asks no second time.
    WorldPeer busy(judging(0, "{}", {30}));
    verdict = world::submit_run(busy.url(), std::string(32, 'f'), "replay", 5000);
    EXPECT_EQ(verdict.outcome, world::Verdict::Outcome::UNKNOWN);
    EXPECT_NE(verdict.reason.find("try again in 30 s"), std::string::npos) << verdict.reason;
    EXPECT_EQ(busy.requests().size(), 1u) << "a wait past the limit is not begun";
}

// ----------------------------------------------------------------- --submit

struct SubmitOutput {
    int status;
    std::string out, err;
};

SubmitOutput submit(const fs::path& file) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both streams are captured around the call and taken back before returning. googletest allows
    // one capturer per stream at a time, so this must not be called while a test is already
    // capturing.
    SubmitOutput result;
    result.status = submit_replay_file(file.c_str());
    result.out = ::testing::internal::GetCapturedStdout();
    result.err = ::testing::internal::GetCapturedStderr();
    return result;
}

TEST_F(WorldTest, SubmitPrintsTheVerdictAndEndsWithItsStatus) {
    const fs::path replay = folder_ / "run.replay";
    // Not a valid replay, yet it is sent as it stands: --submit reads the file and lets the server
    // judge it.
    write_bytes(replay, "the replay's bytes");
    struct Case {
        const char* verdict;
        int status;
        const char* out;
    };
    // Exit status 0 stands for an accepted run and 4 for a refused one; both verdicts go to stdout
    // and leave stderr empty.
    const Case cases[] = {
        {R"({"status":"accepted","rank":12,"of":3456})", 0, "accepted: world rank 12 of 3456\n"},
        {R"({"status":"refused","reason":"not eligible: a replay watched"})", 4,
         "refused: not eligible: a replay watched\n"},
    };
    for (const Case& c : cases) {
        WorldPeer peer(judging(1, c.verdict));
        set_server(peer.url());
        const SubmitOutput result = submit(replay);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        ASSERT_FALSE(peer.requests().empty());
        EXPECT_EQ(peer.requests()[0].body, "the replay's bytes");
        // The key file appears in the first round; the second round finds it there and has to send
        // the same key.
        EXPECT_EQ(peer.requests()[0].key + "\n", read_bytes(key_file())) << "the key made at the first submission";
    }
}

TEST_F(WorldTest, SubmitWithoutAVerdictSaysWhyOnOneLine) {
    const fs::path replay = folder_ / "run.replay";
    write_bytes(replay, "bytes");
    struct Case {
        std::string server;  // "-" for no settings file
        int status;
        const char* why;
    };
    const Case cases[] = {
        {"", 5, "no world ranking server is set"},
        {"ftp://127.0.0.1/", 5, "is not an http:// or https:// address"},
        {silent_address(), 5, "cannot reach the server"},
    };
    for (const Case& c : cases) {
        // Looks at what the rounds before have left behind, so the order of the cases counts: the
        // two addresses that cannot be used come first, and the round that does try to send is the
        // last. A case added after it would find a key.
        EXPECT_FALSE(fs::exists(key_file())) << "no key is made before a replay is sent";
        set_server(c.server);
        const SubmitOutput result = submit(replay);
        EXPECT_EQ(result.status, c.status) << c.server;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // The settings still name the silent address. Status 2 instead of 5 therefore shows that an
    // unreadable file is reported before the server is tried.
    const SubmitOutput missing = submit(folder_ / "missing.replay");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// A server that is not the world ranking's, or one playing tricks: whatever
// the shape of its answer, --submit ends with a verdict it can stand behind
// (refused, its words made harmless) or with none, on one line; never a
// rank no board has, and never a crash.
TEST_F(WorldTest, SubmitToAHostileServerEndsWithOneLine) {
    const fs::path replay = folder_ / "run.replay";
    write_bytes(replay, "bytes");
    // 300,000 bytes that open 150,000 levels. A parser that calls itself once per level could run
    // out of stack on this, so the depth has to be limited before or during parsing.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    const std::string taken = R"({"id":")" + peer_run_id() + R"(","status":"pending"})";
    struct Case {
        const char* what;
        std::string posted;   // the answer to the replay sent (202)
        std::string verdict;  // the answer to the question for its verdict (200)
        int status;
        std::string out;  // the line on stdout; "" when the line is on stderr
    };
    // A rank counts when it is a JSON integer from 1 up to the total, and the total may not exceed
    // 2147483647, the largest signed 32-bit number. A string, a fraction, even 7.0, or a number
    // past 64 bits makes the whole answer void. The object itself is one level, so 16 arrays
    // inside it make the 17 that are refused, while the board with its neighbours, four levels
    // deep, is fine.
    const Case cases[] = {
        {"150,000 nested arrays for the verdict", taken, deep, 5, ""},
        {"150,000 nested arrays in the verdict's object", taken,
         R"({"status":"accepted","rank":1,"of":1,"more":)" + deep + "}", 5, ""},
        {"150,000 nested arrays for the run sent", deep, "", 5, ""},
        {"17 levels", taken,
         R"({"status":"accepted","rank":1,"of":1,"more":)" + std::string(16, '[') + std::string(16, ']') + "}", 5, ""},
        {"an ordinary depth", taken,
         R"({"status":"accepted","rank":3,"of":9,"board":{"near":[{"rank":2},{"rank":4}]}})", 0,
         "accepted: world rank 3 of 9\n"},
        {"the last place of the largest board", taken, R"({"status":"accepted","rank":2147483647,"of":2147483647})", 0,
         "accepted: world rank 2147483647 of 2147483647\n"},
        {"a negative rank", taken, R"({"status":"accepted","rank":-5,"of":0})", 5, ""},
        {"rank 0", taken, R"({"status":"accepted","rank":0,"of":10})", 5, ""},
        {"rank 1e308", taken, R"({"status":"accepted","rank":1e308,"of":10})", 5, ""},
        {"rank 7.0", taken, R"({"status":"accepted","rank":7.0,"of":10})", 5, ""},
        {"rank \"7\"", taken, R"({"status":"accepted","rank":"7","of":10})", 5, ""},
        {"a rank beyond the total", taken, R"({"status":"accepted","rank":11,"of":10})", 5, ""},
        {"a board beyond 32 bits", taken, R"({"status":"accepted","rank":1,"of":2147483648})", 5, ""},
        {"a rank beyond 64 bits", taken, R"({"status":"accepted","rank":18446744073709551616,"of":10})", 5, ""},
        {"no total", taken, R"({"status":"accepted","rank":1})", 5, ""},
        {"a reason that steers the terminal", taken,
         R"({"status":"refused","reason":"a\u009bb\u0085c\u202ed\u001b[2Je"})", 4, "refused: a?b?c?d?[2Je\n"},
        {"a reason of 10,000 bytes", taken, R"({"status":"refused","reason":")" + std::string(10000, 'r') + R"("})", 4,
         "refused: " + std::string(world::MAX_SHOWN_BYTES, 'r') + "\n"},
    };
    for (const Case& c : cases) {
        WorldPeer peer([&c](const WorldPeer::Request& request, httplib::Response& out) {
            if (request.method == "POST") {
                // The case decides both halves of the exchange, so a bad answer can come either to
                // the replay sent or to the question that follows.
                WorldPeer::json(out, 202, c.posted);
            } else {
                WorldPeer::json(out, 200, c.verdict);
            }
        });
        set_server(peer.url());
        const SubmitOutput result = submit(replay);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.out << result.err;
        EXPECT_EQ(result.out, c.out) << c.what;
        if (c.out.empty()) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << ": " << result.err;
            // An answer that makes no sense gives status 5 and this wording whether it came to the
            // POST or to the question.
            EXPECT_NE(result.err.find("not the world ranking's"), std::string::npos) << c.what << ": " << result.err;
        } else {
            EXPECT_EQ(result.err, "") << c.what;
        }
        // One POST and at most one question: a senseless answer ends the exchange, with no retry
        // and no further polling. When the answer to the POST is the bad one, a single request is
        // made.
        EXPECT_LE(peer.requests().size(), 2u) << c.what << ": a server that is not the world ranking's is asked once";
    }
}

// ------------------------------------------------- sending in the background

// Everything written on stderr meanwhile, readable while it is written.
class StderrFile {
public:
    // Points file descriptor 2 at the file and keeps the old target in saved_. Flushing first
    // sends text still buffered to the old target. Unlike googletest's capture, the file can be
    // read while the sender's thread still writes.
    explicit StderrFile(const fs::path& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts stderr back when a test leaves early without having asked for the text.
    ~StderrFile() { text(); }
    std::string text() {
        // The first call ends the redirection, so what is written afterwards goes to the real
        // stderr. Later calls just read the file again: saved_ at -1 marks that the old target is
        // back, and keeps it from being closed twice.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        return read_bytes(path_);
    }
    // Leaves the redirection in place. It needs no flush as long as stderr is unbuffered, as it is
    // by default.
    std::string so_far() const { return read_bytes(path_); }

private:
    fs::path path_;
    int saved_ = -1;
};

TEST_F(WorldTest, AReplayNotSentWaitsInTheOutboxAndGoesAtTheNextStart) {
    const std::string down = silent_address();
    const std::string first = replay_bytes("first", 14100);
    const std::string second = replay_bytes("second", 300);
    // This class and not CaptureStderr, because the wait below has to see the line while the
    // sender is running.
    StderrFile lines(folder_ / "stderr.txt");
    world::start_sending(down, outbox().string());
    world::send_saved_replay("20261216-084113-14100.replay", first, 14100);
    // A score of 0 keeps a run out of the outbox altogether, as the single name below shows.
    world::send_saved_replay("20261216-090000-0.replay", "a run that scored nothing", 0);
    ASSERT_TRUE(eventually([&] { return lines.so_far().find("wait in the outbox") != std::string::npos; }));
    world::stop_sending();
    const std::string failure = lines.text();
    EXPECT_EQ(waiting(), std::vector<std::string>{"20261216-084113-14100.replay"});
    // One line for the failure as a whole; the run that scored nothing adds none.
    EXPECT_EQ(std::count(failure.begin(), failure.end(), '\n'), 1) << failure;
    EXPECT_NE(failure.find("cannot reach the server"), std::string::npos) << failure;
    EXPECT_NE(failure.find("1 replay wait"), std::string::npos) << failure;

    // Saved after the game's sender stopped: straight into the outbox.
    world::send_saved_replay("20261216-091500-300.replay", second, 300);
    // No wait is needed: with the sender stopped, the call itself writes the file before it
    // returns. It is given a bare name, so the outbox named at the start must still be remembered
    // after the stop.
    EXPECT_EQ(waiting().size(), 2u);

    // The next start, with the server up: the outbox goes, oldest first.
    WorldPeer peer([first](const WorldPeer::Request& request, httplib::Response& out) {
        WorldPeer::json(out, 202,
                        R"({"id":")" + peer_run_id(request.body == first ? '1' : '2') + R"(","status":"pending"})");
    });
    ::testing::internal::CaptureStderr();
    world::start_sending(peer.url(), outbox().string());
    // A file leaves the outbox once the server has taken its replay, so an empty outbox means that
    // both were taken. Sending well prints nothing.
    ASSERT_TRUE(eventually([&] { return waiting().empty(); }));
    world::stop_sending();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, first);
    EXPECT_EQ(requests[1].body, second);
    EXPECT_EQ(requests[0].key + "\n", read_bytes(key_file()));
}

TEST_F(WorldTest, ARefusedReplayIsMovedAsideWithOneLineAndABusyOneWaits) {
    // Counted apart from the peer's requests, to show below that the refused replay was sent once
    // and not tried again with the busy one.
    auto refusals = std::make_shared<int>(0);
    const std::string refused = replay_bytes("refused");
    WorldPeer peer([refusals, refused](const WorldPeer::Request& request, httplib::Response& out) {
        if (request.body == refused) {
            ++*refusals;
            WorldPeer::json(out, 400, R"({"error":"not a replay"})");
        } else {
            out.set_header("Retry-After", "1");
            WorldPeer::json(out, 503, R"({"error":"database away"})");
        }
    });
    // Both are in place before the sender starts, and the refused one has the older name. A
    // refusal must therefore not stop the sender from going on to the next file.
    write_bytes(outbox() / "20261216-080000-100.replay", refused);
    write_bytes(outbox() / "20261216-080500-200.replay", replay_bytes("busy"));
    write_bytes(outbox() / "notes.txt", "not a replay of ours: never sent");
    ::testing::internal::CaptureStderr();
    world::start_sending(peer.url(), outbox().string());
    ASSERT_TRUE(eventually([&] { return peer.requests().size() >= 4; }));  // the junk, and the busy one three times
    world::stop_sending();
    const std::string lines = ::testing::internal::GetCapturedStderr();
    // The busy replay and the foreign notes.txt stay where they were; "refused" is the folder made
    // for the other one. Digits sort before letters, which gives this order.
    EXPECT_EQ(waiting(), (std::vector<std::string>{"20261216-080500-200.replay", "notes.txt", "refused"}));
    EXPECT_EQ(read_bytes(outbox() / "refused" / "20261216-080000-100.replay"), refused);
    EXPECT_EQ(*refusals, 1);
    // One line for the refusal and one for the busy server, although the server answered busy at
    // least three times: a repeated failure is told once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find("20261216-080000-100.replay in the outbox: the server refused it: not a replay; it is moved "
                         "to " +
                         outbox().string() + "/refused/"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("busy; 1 replay wait"), std::string::npos) << lines;
}

// What a hostile outbox may hold: a link to a private file, a folder and a
// FIFO named like replays, a file too large to be one.
class WorldOutboxTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 59 bytes are well within the size limit, so it takes the check for a link, and not the
        // one for size, to keep this file from being sent.
        write_bytes(secret(), std::string(59, 's'));
        fs::permissions(secret(), fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(outbox());
        fs::create_symlink(secret(), outbox() / LINK);
        fs::create_directories(outbox() / FOLDER);
        // Opening a FIFO for reading normally blocks until someone opens it for writing. A sender
        // that opened this one without care would hang, and the game's end with it.
        ASSERT_EQ(::mkfifo((outbox() / FIFO).c_str(), 0600), 0);
        write_bytes(outbox() / LARGE, std::string(70 * 1024, 'x'));
    }
    fs::path secret() const { return folder_ / "private" / "secret"; }
    // Everything hostile is where it was, as it was.
    void expect_left_alone() const {
        // The types are asked for through symlink_status, which does not follow links, so an entry
        // replaced by a link would be noticed. LARGE is not looked at: it is a regular file and
        // may be moved aside.
        EXPECT_TRUE(fs::is_symlink(outbox() / LINK));
        EXPECT_EQ(fs::read_symlink(outbox() / LINK), secret());
        EXPECT_EQ(read_bytes(secret()), std::string(59, 's'));
        EXPECT_EQ(file_mode(secret()), 0600u);
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(outbox() / FOLDER)));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(outbox() / FIFO)));
    }
    // Named like saved replays, so the name alone does not rule them out, and dated before the
    // other files of these tests, so the sender meets them first.
    static constexpr const char* LINK = "20261216-070000-1.replay";
    static constexpr const char* FOLDER = "20261216-070100-2.replay";
    static constexpr const char* FIFO = "20261216-070200-3.replay";
    static constexpr const char* LARGE = "20261216-070300-4.replay";
};

TEST_F(WorldOutboxTest, OnlyARegularFileOfTheServersSizeIsRead) {
    write_bytes(outbox() / "small.replay", "small");
    using private_files::Waiting;
    const struct {
        const char* name;
        Waiting found;
    } cases[] = {
        {"small.replay", Waiting::READ}, {LINK, Waiting::NOT_A_FILE}, {FOLDER, Waiting::NOT_A_FILE},
        {FIFO, Waiting::NOT_A_FILE},     {LARGE, Waiting::TOO_LARGE}, {"missing.replay", Waiting::NOT_A_FILE},
    };
    for (const auto& c : cases) {
        // The output must stay untouched unless the file was read; the starting value "before"
        // makes a partial or cleared result visible. A missing file is reported like something
        // that is no file.
        std::string bytes = "before";
        EXPECT_EQ(private_files::read_waiting((outbox() / c.name).string(), world::MAX_RUN_BYTES, &bytes), c.found)
            << c.name;
        EXPECT_EQ(bytes, c.found == Waiting::READ ? "small" : "before") << c.name;
    }
    // Neither moved aside nor removed: a link, a folder, a FIFO.
    for (const char* name : {LINK, FOLDER, FIFO}) {
        // Both calls must check what the entry is before they act, or the link, folder or FIFO
        // would be renamed or deleted. expect_left_alone() then looks at the entries themselves
        // and not just at the return values.
        EXPECT_FALSE(private_files::move_aside((outbox() / name).string(), (outbox() / "refused").string(), name));
        EXPECT_FALSE(private_files::remove_waiting((outbox() / name).string())) << name;
    }
    expect_left_alone();
    // A name taken in the refused folder is kept; the file moved gets another.
    write_bytes(outbox() / "refused" / "small.replay", "refused before");
    // The name is already taken in the refused folder, so the file ends up as "small.replay.2" and
    // the older one is not overwritten.
    EXPECT_TRUE(private_files::move_aside((outbox() / "small.replay").string(), (outbox() / "refused").string(),
                                          "small.replay"));
    EXPECT_EQ(read_bytes(outbox() / "refused" / "small.replay"), "refused before");
    EXPECT_EQ(read_bytes(outbox() / "refused" / "small.replay.2"), "small");
    EXPECT_FALSE(fs::exists(outbox() / "small.replay"));
}

TEST_F(WorldOutboxTest, TheSenderSendsOnlyReplaysAndSetsAsideOnceWhatItNeverWill) {
    const std::string good = replay_bytes("good");
    const std::string later = replay_bytes("later");
    // A regular file of a fitting size and name: just its content shows that it is no replay.
    write_bytes(outbox() / "20261216-070400-5.replay", "a note, not a replay");
    write_bytes(outbox() / "20261216-070500-6.replay", good);
    WorldPeer peer([](const WorldPeer::Request&, httplib::Response& out) {
        WorldPeer::json(out, 202, R"({"id":")" + peer_run_id() + R"(","status":"pending"})");
    });
    StderrFile first(folder_ / "first.txt");
    world::start_sending(peer.url(), outbox().string());
    // The outbox goes oldest first: the good replay is the last.
    ASSERT_TRUE(eventually([&] { return !fs::exists(outbox() / "20261216-070500-6.replay"); }));
    // The good replay has the latest name, so when it is gone the sender has been past all the
    // others and the counts below are final.
    world::stop_sending();
    const std::string lines = first.text();
    ASSERT_EQ(peer.requests().size(), 1u) << lines;
    EXPECT_EQ(peer.requests()[0].body, good);
    // One line each for the large file and the note. The link, the folder and the FIFO are passed
    // over in silence, and none of these five reaches the server.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    const std::string aside = "; it is moved to " + outbox().string() + "/refused/\n";
    EXPECT_NE(lines.find(std::string(LARGE) + " in the outbox: larger than the server takes" + aside),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("20261216-070400-5.replay in the outbox: not a replay (wrong magic)" + aside),
              std::string::npos)
        << lines;
    EXPECT_EQ(fs::file_size(outbox() / "refused" / LARGE), 70u * 1024);
    EXPECT_EQ(read_bytes(outbox() / "refused" / "20261216-070400-5.replay"), "a note, not a replay");
    expect_left_alone();

    // The next start says nothing of what was set aside or left alone; a
    // replay saved meanwhile goes.
    StderrFile second(folder_ / "second.txt");
    // The first StderrFile has given stderr back already, so its destructor, which runs after that
    // of the second, changes nothing.
    world::start_sending(peer.url(), outbox().string());
    world::send_saved_replay("20261216-080000-700.replay", later, 700);
    // Both halves are needed. The outbox has four entries even before the new replay enters it,
    // and the request reaches the peer before the file is removed.
    ASSERT_TRUE(eventually([&] { return peer.requests().size() == 2 && waiting().size() == 4; }));
    world::stop_sending();
    EXPECT_EQ(second.text(), "");
    EXPECT_EQ(peer.requests()[1].body, later);
    EXPECT_EQ(waiting(), (std::vector<std::string>{LINK, FOLDER, FIFO, "refused"}));
    // Still the large file and the note from the first start: nothing was set aside a second time.
    EXPECT_EQ(std::distance(fs::directory_iterator(outbox() / "refused"), fs::directory_iterator()), 2);
    expect_left_alone();
}

TEST_F(WorldTest, TheGamesEndCutsASendingShortAndTheReplayStaysForTheNextStart) {
    // The server holds its answer until the game has ended (or a minute has
    // passed): an end that waited for the answer would come after it.
    std::mutex lock;
    // These are declared before the peer, whose handler uses them by reference on another thread,
    // so they outlive it. The flag is guarded by the mutex, while `answered` is atomic because the
    // test reads it without taking the lock.
    std::condition_variable ended;
    bool game_ended = false;
    std::atomic<bool> answered{false};
    WorldPeer slow([&](const WorldPeer::Request&, httplib::Response& out) {
        std::unique_lock<std::mutex> hold(lock);
        ended.wait_for(hold, std::chrono::seconds(60), [&] { return game_ended; });
        answered = true;
        WorldPeer::json(out, 202, R"({"id":")" + peer_run_id() + R"(","status":"pending"})");
    });
    ::testing::internal::CaptureStderr();
    world::start_sending(slow.url(), outbox().string());
    world::send_saved_replay("20261216-084113-14100.replay", replay_bytes("a run", 14100), 14100);
    // Waits until the request has arrived, so the stop falls in the middle of a sending and not
    // before it.
    ASSERT_TRUE(eventually([&] { return !slow.requests().empty(); }));
    world::stop_sending();
    EXPECT_FALSE(answered) << "the game's end waited for the server's answer";
    {
        // Set under the lock so that the handler cannot miss the wake-up between testing the flag
        // and going to sleep. Once woken it returns, and the peer can be taken down without the
        // rest of the minute passing.
        const std::lock_guard<std::mutex> hold(lock);
        game_ended = true;
    }
    ended.notify_all();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the game's end is no failure";
    // Without an answer the sender cannot know whether the run was taken, so the file has to stay.
    EXPECT_EQ(waiting(), std::vector<std::string>{"20261216-084113-14100.replay"});
}

TEST_F(WorldTest, EveryReplaySavedOfARunThatScoredGoesToTheSender) {
    ::testing::internal::CaptureStderr();
    // As the game's sender listens while it is started.
    listen_to_saved_replays(world::send_saved_replay);
    // The server is silent so that the replay stays in the outbox, where it can be compared with
    // the saved file.
    world::start_sending(silent_address(), outbox().string());
    const fs::path ranking = folder_ / "ranking" / "ranking.txt";
    // Both runs go through the same begin and end; just the score differs, and it decides which
    // one reaches the outbox.
    for (int score : {0, 1200}) {
        platform::begin_run_tape("start", "ranking", ranking.c_str());
        platform::end_run_tape(0, platform::RunSummary{score, 1, ""}, nullptr, 0);
    }
    ASSERT_TRUE(eventually([&] { return !waiting().empty(); }));
    world::stop_sending();
    // The listener is global state and would go on receiving the replays of later tests in this
    // process.
    listen_to_saved_replays(nullptr);
    ::testing::internal::GetCapturedStderr();
    // The size shows that the run without a score was left out, and the name, which ends in the
    // score, shows which one was kept.
    ASSERT_EQ(waiting().size(), 1u);
    const std::string name = waiting()[0];
    EXPECT_NE(name.find("-1200.replay"), std::string::npos) << name;
    EXPECT_EQ(read_bytes(outbox() / name), read_bytes(folder_ / "replays" / name)) << "the saved replay, as saved";
}

}  // namespace

// ------------------------------------------------------------ run tickets

namespace {

std::string ticket_line(int n, long long expires) {
    // 32 digits and the closing zero byte. For n = 1 the line is an id of 31 zeros and a 1, a seed
    // of 32 ones, and the expiry time.
    char id[33];
    std::snprintf(id, sizeof id, "%032x", n);
    return std::string(id) + " " + std::string(32, static_cast<char>('0' + n % 10)) + " " + std::to_string(expires);
}

// A peer's ticket answers: ids counted from 1, each valid a day.
void hand_out_tickets(WorldPeer& peer) {
    // Shared by all copies of the handler, and atomic because a server may answer from more than
    // one thread.
    auto issued = std::make_shared<std::atomic<int>>(0);
    peer.answer_tickets([issued](const WorldPeer::Request&, httplib::Response& out) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", ++*issued);
        // These times lie near the start of the Unix epoch, yet the tickets count as valid for the
        // tests. The client must therefore take the difference, 87400 - 1000 = 86400 seconds, and
        // add it to its own clock; comparing expires_at with the local time would find each ticket
        // long run out.
        WorldPeer::json(out, 201,
                        std::string(R"({"ticket":")") + id + R"(","seed":")" + std::string(32, 'c') +
                            R"(","issued_at":1000,"expires_at":87400})");
    });
}

std::vector<std::string> ids_of(const std::vector<run_ticket::Ticket>& tickets) {
    std::vector<std::string> ids;
    for (const run_ticket::Ticket& ticket : tickets) ids.push_back(ticket.id);
    return ids;
}

}  // namespace

// The file holds at most three tickets still valid; a line that is no
// ticket is skipped, and what is written reads back the same.
TEST(WorldTickets, TheFileKeepsAFewValidTicketsAndSkipsTheRest) {
    // A fixed time, passed in, keeps the result independent of the real clock.
    const long long now = 2000000000;
    // Ticket 1 is read. Ticket 2 ends exactly now and so has run out. The next three lines fail
    // for their form: no fields, text after the expiry, an id that is not hex. Tickets 4 and 5 are
    // read and make the three full, so ticket 6 is dropped although it is valid.
    const std::string text = ticket_line(1, now + 60) + "\n" + ticket_line(2, now) + "\n" +  // run out
                             "not a ticket\n" + ticket_line(3, now + 60) + " and more\n" + std::string(32, 'G') + " " +
                             std::string(32, '0') + " " + std::to_string(now + 60) + "\n" + ticket_line(4, now + 60) +
                             "\r\n" + ticket_line(5, now + 60) + "\n" + ticket_line(6, now + 60) + "\n";
    const std::vector<run_ticket::Ticket> read = world::read_tickets(text, now);
    ASSERT_EQ(read.size(), 3u) << text;
    // The first three that are tickets and valid; a line ending in CR LF is one.
    EXPECT_EQ(ids_of(read), (std::vector<std::string>{ids_of(world::read_tickets(ticket_line(1, now + 60), now))[0],
                                                      ids_of(world::read_tickets(ticket_line(4, now + 60), now))[0],
                                                      ids_of(world::read_tickets(ticket_line(5, now + 60), now))[0]}));
    // The seed is decoded from its hex text: 32 digits '1' become 16 bytes of 0x11.
    EXPECT_EQ(read[0].seed, std::string(16, '\x11'));
    // Going through text, tickets and text again compares every field that is written, without
    // needing an equality for tickets.
    EXPECT_EQ(world::tickets_text(world::read_tickets(world::tickets_text(read), now)), world::tickets_text(read));
}

// With a server set the sender's thread fills the file beside the key with
// three tickets (mode 0600) and hands them to the S key; one taken is
// dropped from the file and another fetched; the file's tickets are at
// hand at the next start with the server down, and one run out is not.
TEST_F(WorldTest, TicketsAreFetchedInTheBackgroundAndKeptAcrossAStart) {
    // The tickets in hand belong to the whole process, so what an earlier test left has to go
    // first.
    run_ticket::clear();
    // Runs get a 500 from this peer; ticket requests have a handler and a list of their own, which
    // is why requests() can stay empty below.
    WorldPeer peer([](const WorldPeer::Request&, httplib::Response& out) { WorldPeer::json(out, 500, "{}"); });
    hand_out_tickets(peer);
    const fs::path file = folder_ / "data" / "varnholt" / "tickets";
    auto lines = [&file] {
        const std::string text = fs::exists(file) ? read_bytes(file) : "";
        return std::count(text.begin(), text.end(), '\n');
    };
    world::start_sending(peer.url(), outbox().string());
    // File and hand are filled by the sender's thread at different moments, so the wait asks for
    // both.
    ASSERT_TRUE(eventually([&] { return lines() == 3 && run_ticket::held() == 3; }));
    struct stat mode {};
    ASSERT_EQ(::stat(file.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    ASSERT_EQ(peer.ticket_requests().size(), 3u);
    EXPECT_EQ(peer.ticket_requests()[0].key + "\n", read_bytes(key_file()));
    EXPECT_TRUE(peer.requests().empty()) << "no run was sent: the outbox is empty";

    run_ticket::Ticket taken;
    ASSERT_TRUE(run_ticket::take(&taken, std::time(nullptr)));
    EXPECT_EQ(taken.id, std::string(31, '0') + "1");
    // Taking a ticket does not by itself reach the sender; this call tells it to drop the ticket
    // from the file and fetch another.
    world::ticket_taken();
    ASSERT_TRUE(eventually([&] { return peer.ticket_requests().size() == 4 && run_ticket::held() == 3; }));
    // The wait above does not look at the file, so this and the next check rely on the sender
    // having written it before the third ticket is in hand.
    EXPECT_EQ(read_bytes(file).find(taken.id), std::string::npos) << read_bytes(file);
    EXPECT_EQ(lines(), 3);
    world::stop_sending();

    // The next start, the server down: the file's three, not fetched again.
    const std::string kept = read_bytes(file);
    // Stands in for a new process, which begins with no tickets in hand; the three that turn up
    // can then come from nowhere but the file.
    run_ticket::clear();
    ::testing::internal::CaptureStderr();
    world::start_sending(silent_address(), outbox().string());
    ASSERT_TRUE(eventually([] { return run_ticket::held() == 3; }));
    world::stop_sending();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a ticket not fetched costs no line";
    EXPECT_EQ(read_bytes(file), kept);

    // One of them run out meanwhile: dropped from the file and from the hand.
    const long long now = std::time(nullptr);
    // One ticket a second past its time and one good for ten minutes. The silent server cannot
    // replace the first, so one is left, and the file is rewritten without the other.
    write_bytes(file, ticket_line(7, now - 1) + "\n" + ticket_line(8, now + 600) + "\n");
    run_ticket::clear();
    world::start_sending(silent_address(), outbox().string());
    ASSERT_TRUE(eventually([] { return run_ticket::held() == 1; }));
    world::stop_sending();
    EXPECT_EQ(read_bytes(file), ticket_line(8, now + 600) + "\n");
    ASSERT_TRUE(run_ticket::take(&taken, now));
    EXPECT_EQ(taken.id, ids_of(world::read_tickets(ticket_line(8, now + 600), now))[0]);
    // The hand is empty now, and take() reports that by returning false.
    EXPECT_FALSE(run_ticket::take(&taken, now));
    run_ticket::clear();
}
