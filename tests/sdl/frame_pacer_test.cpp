// The 60 Hz clock, run against simulated displays: a counter in ticks, a
// frame's work, a present that returns at once (Xvfb) or at the next blank of
// a display, then the pacer's wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "backend/sdl/frame_pacer.h"

namespace {

using sdl_backend::FramePacer;

constexpr std::uint64_t NS = 1000000000;  // a counter in nanoseconds

struct Display {
    const char* name;
    std::uint64_t blank_ticks;  // 0: present returns at once
};

// Runs `frames` frames after a first one and gives the counter value at the
// end of each (end[0] is the first frame's, where the schedule starts).
std::vector<std::uint64_t> run_frames(FramePacer pacer, const Display& display, int frames, std::uint64_t work_ticks,
                                      std::uint64_t start = 5 * NS) {
    std::vector<std::uint64_t> ends;
    std::uint64_t now = start;
    for (int frame = 0; frame <= frames; ++frame) {
        now += work_ticks;
        if (display.blank_ticks != 0) now = (now / display.blank_ticks + 1) * display.blank_ticks;
        const std::uint64_t deadline = next_frame_deadline(pacer, now);
        if (deadline > now) now = deadline;
        ends.push_back(now);
    }
    return ends;
}

TEST(FramePacer, Keeps60FramesASecondWithoutDriftWhateverTheDisplayDoes) {
    const Display displays[] = {
        {"Xvfb, present returns at once", 0},
        {"144 Hz display", NS / 144},
        {"75 Hz display", NS / 75},
    };
    const std::uint64_t frequency = NS;
    for (const Display& display : displays) {
        const std::vector<std::uint64_t> ends =
            run_frames(sdl_backend::make_pacer(frequency, 60, 0.0), display, 1800, 2 * NS / 1000);
        const double seconds = static_cast<double>(ends[1800] - ends[0]) / NS;
        std::printf("[ pacing  ] %-30s 1800 frames in %.6f s\n", display.name, seconds);
        EXPECT_EQ(ends[1800] - ends[0], 30 * NS) << display.name;
        // Every frame ends on its own deadline: no error adds up.
        for (int frame = 1; frame <= 1800; ++frame) {
            ASSERT_EQ(ends[frame] - ends[0], static_cast<std::uint64_t>(frame) * NS / 60)
                << display.name << " frame " << frame;
        }
    }
}

TEST(FramePacer, ExactOnCountersWhoseFrequencyIsNoMultipleOf60) {
    for (std::uint64_t frequency : {std::uint64_t{1000}, std::uint64_t{1000000}, std::uint64_t{3579545}, NS}) {
        FramePacer pacer = sdl_backend::make_pacer(frequency, 60, 0.0);
        const std::vector<std::uint64_t> ends = run_frames(pacer, Display{"at once", 0}, 1800, 0, 7 * frequency);
        EXPECT_EQ(ends[1800] - ends[0], 30 * frequency) << frequency;
        EXPECT_EQ(ends[60] - ends[0], frequency) << frequency;
    }
}

TEST(FramePacer, WithVsyncKeptA60HzBlankPacesAloneAndAnEarlyPresentIsHeldBack) {
    // A true 60 Hz blank: the pacer never adds a wait, frames end on blanks.
    FramePacer pacer = sdl_backend::make_pacer(NS, 60, 0.5);
    std::uint64_t now = 3 * NS;
    const std::uint64_t blank = NS / 60;
    for (int frame = 0; frame < 600; ++frame) {
        now += NS / 500;
        now = (now / blank + 1) * blank;
        ASSERT_LE(next_frame_deadline(pacer, now), now) << "frame " << frame;
    }
    // A present that stops waiting (an occluded window) is still held to 60 a second.
    const std::vector<std::uint64_t> ends =
        run_frames(sdl_backend::make_pacer(NS, 60, 0.5), Display{"at once", 0}, 600, 0);
    EXPECT_NEAR(static_cast<double>(ends[600] - ends[0]) / NS, 10.0, 1.0 / 60);
}

TEST(FramePacer, CatchesUpAShortDelayButRestartsAfterAStall) {
    FramePacer pacer = sdl_backend::make_pacer(NS, 60, 0.0);
    const std::uint64_t period = NS / 60;
    std::uint64_t now = NS;
    next_frame_deadline(pacer, now);  // frame 0: the schedule starts
    // Frame 1 ends 1.5 periods late: it and frame 2 do not wait, frame 3 is
    // due on the old schedule again.
    now = NS + period + period + period / 2;
    EXPECT_LE(next_frame_deadline(pacer, now), now);
    EXPECT_LE(next_frame_deadline(pacer, now), now);
    EXPECT_EQ(next_frame_deadline(pacer, now), NS + 3 * NS / 60);
    // A stall of a second: no burst of frames to make up for it.
    now = 5 * NS;
    EXPECT_EQ(next_frame_deadline(pacer, now), now);
    const std::uint64_t next = next_frame_deadline(pacer, now);
    EXPECT_GE(next, now + period - 1) << "the frame after a stall waits a whole period";
    // After a pause, the schedule starts again from the next present.
    sdl_backend::restart_pacer(pacer);
    EXPECT_EQ(next_frame_deadline(pacer, 9 * NS), 9 * NS);
    EXPECT_GE(next_frame_deadline(pacer, 9 * NS), 9 * NS + period - 1);
}

}  // namespace
