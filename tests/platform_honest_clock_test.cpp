// The honest clock: the game's clock never runs faster than a verifier
// accepts, whatever the machine does, and the check of a taped clock finds
// one that ran fast or backwards.
#include <gtest/gtest.h>

#include <vector>

#include "replay/honest_clock.h"

namespace {

using honest_clock::Check;
using honest_clock::Live;

// A lock-out begun at frame 0: the frames until the game's clock has moved
// 1000 ms on, when the device's clock moves `ms_per_frame[frame % size]`.
int lockout_frames(const std::vector<int>& ms_per_frame) {
    Live clock;
    int device = 5000;
    const int started = honest_clock::read(clock, device);
    for (int frame = 1; frame < 1000; ++frame) {
        honest_clock::frame_presented(clock);
        device += ms_per_frame[static_cast<std::size_t>(frame) % ms_per_frame.size()];
        if (honest_clock::read(clock, device) - started >= honest_clock::LOCKOUT_MS) return frame;
    }
    return 0;
}

TEST(HonestClock, NoMachineEndsALockOutInFewerFramesThanAVerifierAccepts) {
    const struct {
        const char* machine;
        std::vector<int> ms_per_frame;
        int fewest, most;
    } machines[] = {
        {"60 frames a second", {16, 17, 17}, 60, 61},
        {"a stall of 300 ms now and then", {17, 17, 300, 17}, 56, 57},
        {"30 frames a second", {33}, 56, 56},
        {"a clock three times too fast", {50}, 56, 56},
    };
    for (const auto& m : machines) {
        const int frames = lockout_frames(m.ms_per_frame);
        EXPECT_GE(frames, m.fewest) << m.machine;
        EXPECT_LE(frames, m.most) << m.machine;
        EXPECT_GE(frames, honest_clock::MIN_LOCKOUT_FRAMES) << m.machine;
    }
}

TEST(HonestClock, TimeLostToAStallIsMadeUpAndALongPauseDropped) {
    Live clock;
    EXPECT_EQ(honest_clock::read(clock, 1000), 1000) << "the device's clock at the first reading";
    honest_clock::frame_presented(clock);
    EXPECT_EQ(honest_clock::read(clock, 1100), 1018) << "18 ms a frame at most";
    EXPECT_EQ(honest_clock::read(clock, 1100), 1018) << "and no more within the frame";
    for (int frame = 0; frame < 5; ++frame) honest_clock::frame_presented(clock), honest_clock::read(clock, 1100);
    EXPECT_EQ(honest_clock::read(clock, 1100), 1100) << "made up once the frames come";
    honest_clock::frame_presented(clock);
    honest_clock::read(clock, 1100 + 60000);  // a minute minimised
    for (int frame = 0; frame < 200; ++frame) honest_clock::frame_presented(clock), honest_clock::read(clock, 61100);
    EXPECT_EQ(honest_clock::read(clock, 61100), 1100 + honest_clock::MAX_OWED_MS) << "a second of it, no more";
}

TEST(HonestClock, TheCheckFindsAClockThatRanFastOrBackwards) {
    const struct {
        const char* clock;
        int ms_per_frame;
        const char* fault;
        int shortest;
    } clocks[] = {
        {"an honest clock", 17, nullptr, 59},
        {"the fastest honest pace", 18, nullptr, 56},
        {"a lock-out in 53 frames", 19, "the clock ran fast (a lock-out in fewer than 54 frames)", 53},
        {"backwards", -1, "the clock ran backwards", 0},
    };
    for (const auto& c : clocks) {
        Check check;
        int ms = 10000;
        for (int frame = 0; frame < 300; ++frame, ms += c.ms_per_frame) {
            honest_clock::reading(check, ms, frame);
            honest_clock::reading(check, ms, frame);  // the game reads it more than once a frame
        }
        EXPECT_STREQ(check.fault, c.fault) << c.clock;
        EXPECT_EQ(check.shortest, c.shortest) << c.clock;
    }
}

}  // namespace
