// The game's own 60 Hz clock: absolute frame deadlines on a counter.
//
// The game counts time in frames and assumes 60 of them per second, but a
// display's vertical blank is no clock: Xvfb returns from a present at once,
// a 144 Hz display every 6.9 ms. After each present the window module asks
// for the counter value at which the next frame is due and waits until then.
// Deadlines are exact multiples of frequency / rate from a base, so no
// rounding error adds up over a long run. Pure arithmetic on counter values:
// no SDL here, so a test can feed it a simulated display.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sdl_backend {

constexpr int FRAME_RATE = platform::FRAMES_PER_SECOND;
constexpr int STALL_FRAMES = 2;  // frames behind after which the schedule restarts

struct FramePacer {
    std::uint64_t frequency = 0;  // counter ticks per second
    int rate = FRAME_RATE;        // frames per second
    std::uint64_t slack = 0;      // ticks a frame may end before its deadline without a wait
    std::uint64_t base = 0;       // counter value at which frame 0 of the schedule was due
    std::uint64_t frames = 0;     // frames of the schedule since `base`
    bool started = false;
};

// A pacer at `rate` frames per second on a counter of `frequency` ticks per
// second. With vsync kept, `slack_fraction` of a period (0.5) lets the
// display's own blank pace the frames and waits only when a present returned
// far too early; 0 paces by the clock alone.
FramePacer make_pacer(std::uint64_t frequency, int rate, double slack_fraction);

// Ticks of one frame, rounded up.
std::uint64_t frame_period(const FramePacer& pacer);

// Called right after each present with the counter value `now`: the counter
// value until which the caller should wait (a value <= now means no wait).
// A frame that ends more than STALL_FRAMES behind its deadline restarts the
// schedule from `now` instead of rushing the missed frames through.
std::uint64_t next_frame_deadline(FramePacer& pacer, std::uint64_t now);

// Forgets the schedule: the next present starts a new one (after a pause
// while the window was inactive, so the game does not rush to catch up).
void restart_pacer(FramePacer& pacer);

}  // namespace sdl_backend
