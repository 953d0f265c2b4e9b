// The verifier library (shell/verify.h) on its own: linked with nothing but
// varnholt_verifier, it plays the golden replays in one process, again and
// again, to the same verdict each time.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "replay/replay_file.h"
#include "shell/verify.h"

namespace {

std::string golden(const char* name) {
    std::ifstream in(std::string(VARNHOLT_SOURCE_DIR) + "/tests/replays/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(VerifierLibrary, GoldenReplaysGiveTheSameVerdictCallAfterCall) {
    const std::string three = golden("three-stages.replay");
    const std::string lose = golden("lose-stage-1.replay");
    ASSERT_FALSE(three.empty());
    ASSERT_FALSE(lose.empty());
    const Verdict first = verify_replay_bytes(three);
    EXPECT_EQ(first.stages, 3);
    EXPECT_GT(first.score, 0);
    EXPECT_NE(first.outcome, Verdict::Outcome::DEPARTED) << first.line();
    EXPECT_NE(first.outcome, Verdict::Outcome::NOT_A_REPLAY) << first.line();
    EXPECT_FALSE(first.name.empty()) << "the three-stage run typed a name";
    EXPECT_EQ(first.game_version, "1.0");
    EXPECT_GT(first.date, 0);
    // Another replay between two calls of the same one: nothing carries over.
    for (int round = 0; round < 3; ++round) {
        const Verdict other = verify_replay_bytes(lose);
        EXPECT_EQ(other.stages, 1) << other.line();
        const Verdict again = verify_replay_bytes(three);
        EXPECT_EQ(again.line(), first.line());
        EXPECT_EQ(again.exit_status(), first.exit_status());
        EXPECT_EQ(again.name, first.name);
    }
}

TEST(VerifierLibrary, BytesThatAreNotAReplayAreSaidSo) {
    const std::string three = golden("three-stages.replay");
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"", "not a replay (wrong magic)"},
        {"RANKING 1\r\n", "not a replay (wrong magic)"},
        {three.substr(0, three.size() / 2), "a replay cut short (truncated)"},
    };
    for (const auto& c : cases) {
        const Verdict verdict = verify_replay_bytes(c.bytes);
        EXPECT_EQ(verdict.outcome, Verdict::Outcome::NOT_A_REPLAY);
        EXPECT_EQ(verdict.exit_status(), 2);
        EXPECT_EQ(verdict.reason, c.reason);
        EXPECT_EQ(verdict.line(), c.reason);
    }
}

Replay decoded(const std::string& bytes) {
    Replay replay;
    EXPECT_EQ(decode_replay(bytes.data(), bytes.size(), &replay), ReplayRead::OK);
    return replay;
}

// A run's date against the time its file was written: from the day replays
// began to a day after the writing.
TEST(VerifierLibrary, AHeaderDateTheRunCannotHaveIsNotEligible) {
    const Replay three = decoded(golden("three-stages.replay"));
    const std::int64_t written = three.date + 3600;
    const struct {
        const char* what;
        std::int64_t date;
        int status;
    } cases[] = {
        {"the run's own date", three.date, 0},
        {"the first second of replays", REPLAYS_BEGAN, 0},
        {"a day after the writing, to the second", written + DATE_SLACK_SECONDS, 0},
        {"zero", 0, 4},
        {"a second before replays", REPLAYS_BEGAN - 1, 4},
        {"minus one", -1, 4},
        {"a day and a second after the writing", written + DATE_SLACK_SECONDS + 1, 4},
        {"the year 2100", 4102444800, 4},
    };
    VerifyLimits limits;
    limits.written_at = written;
    for (const auto& c : cases) {
        Replay dated = three;
        dated.date = c.date;
        const Verdict verdict = verify_replay_bytes(encode_replay(dated), limits);
        EXPECT_EQ(verdict.exit_status(), c.status) << c.what << ": " << verdict.line();
        if (c.status != 0) {
            EXPECT_NE(verdict.line().find("the header's date"), std::string::npos) << verdict.line();
        }
    }
}

// What a file says is printed escaped: no byte of it steers a terminal.
TEST(VerifierLibrary, AFilesTextIsPrintedEscaped) {
    Replay foreign = decoded(golden("three-stages.replay"));
    foreign.game_version = "1.0\x1b[2J\n\x9b";
    const std::string line = verify_replay_bytes(encode_replay(foreign)).line();
    EXPECT_NE(line.find("recorded by game version 1.0\\x1b[2J\\x0a\\x9b"), std::string::npos) << line;
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c) << " in " << line;
}

// A run named by a ticket (format 3) plays as the same run did in format 2,
// and a bound on its frames stops it there, not eligible.
TEST(VerifierLibrary, ATicketedRunVerifiesAsItsRunAndABoundStopsIt) {
    const std::string three = golden("three-stages.replay");
    Replay ticketed = decoded(three);
    ticketed.format_version = REPLAY_FORMAT_TICKETED;
    ticketed.ticket = "0123456789abcdef0123456789abcdef";
    const std::string bytes = encode_replay(ticketed);
    EXPECT_EQ(decoded(bytes).ticket, ticketed.ticket);
    const Verdict verdict = verify_replay_bytes(bytes);
    EXPECT_EQ(verdict.line(), verify_replay_bytes(three).line());
    EXPECT_EQ(verdict.ticket, ticketed.ticket);
    EXPECT_GT(verdict.numbers.enemies_shot, 0);
    EXPECT_GT(verdict.numbers.pointer_per_frame, 0);

    VerifyLimits limits;
    limits.max_frames = 1000;
    const Verdict bounded = verify_replay_bytes(bytes, limits);
    EXPECT_EQ(bounded.exit_status(), 4);
    EXPECT_EQ(bounded.at_frame, 1001);
    EXPECT_EQ(bounded.reason, "longer than 1000 frames");
    limits.max_frames = verdict.frames;
    EXPECT_EQ(verify_replay_bytes(bytes, limits).line(), verdict.line()) << "a run as long as the bound is played out";
}

}  // namespace
