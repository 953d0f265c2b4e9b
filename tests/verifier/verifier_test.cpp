// The verifier library (shell/verify.h) on its own: linked with nothing but
// varnholt_verifier, it plays the golden replays in one process, again and
// again, to the same verdict each time.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
