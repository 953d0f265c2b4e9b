// An honest clock, and the check that a taped one was.
//
// The game measures one thing in real time: the reload lock-out of 1000 ms.
// Everything else counts frames. A clock that runs fast ends the lock-out in
// fewer frames; so the clock the game reads never advances more than
// MAX_MS_PER_FRAME between two presented frames (time lost to a stalled
// frame is made up at that pace, and beyond a second of it, dropped), and a
// replay's taped clock is checked to have done the same for the lock-out:
// it never runs backwards, and 1000 ms of it never pass in fewer than
// MIN_LOCKOUT_FRAMES frames.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace honest_clock {

constexpr int LOCKOUT_MS = platform::RELOAD_LOCKOUT_MS;  // the reload lock-out the game measures
// 90 % of the frames the lock-out takes at the game's frame rate (54 of 60
// for 1000 ms): the fewest frames a lock-out may end in on the tape.
constexpr int MIN_LOCKOUT_FRAMES = LOCKOUT_MS * platform::FRAMES_PER_SECOND * 9 / 10 / 1000;
// The live clock's pace limit: the lock-out then takes at least
// LOCKOUT_FRAMES_AT_MOST_PACE frames (56 for 1000 ms), which an honest run's
// tape must keep above MIN_LOCKOUT_FRAMES.
constexpr int MAX_MS_PER_FRAME = 18;
constexpr int LOCKOUT_FRAMES_AT_MOST_PACE = (LOCKOUT_MS + MAX_MS_PER_FRAME - 1) / MAX_MS_PER_FRAME;
static_assert(LOCKOUT_FRAMES_AT_MOST_PACE > MIN_LOCKOUT_FRAMES,
              "an honest clock at its pace limit must end a lock-out in more frames than the check asks");
static_assert(1000 / MAX_MS_PER_FRAME < platform::FRAMES_PER_SECOND,
              "the pace limit must let the clock keep up with the frames");
// Time owed to the clock beyond this after a stall (or a pause) is dropped.
constexpr int MAX_OWED_MS = 1000;

// The live clock, fed with the device's readings.
struct Live {
    bool started = false;
    int answer = 0;     // the last reading given to the game (31 bits)
    int device = 0;     // the device's reading behind it
    int owed = 0;       // ms the device moved on that the game has not had yet
    int allowance = 0;  // ms the clock may still move before the next frame
};
// The game's reading, from the device's `device_ms`.
int read(Live& clock, int device_ms);
// A frame was presented: the clock may move MAX_MS_PER_FRAME again.
void frame_presented(Live& clock);

// The check of a taped clock, fed with every reading in order.
struct Check {
    bool started = false;
    std::int64_t total = 0;  // ms since the first reading
    int last = 0;            // the last reading (31 bits)
    // Readings within the last 1000 ms: (ms since the first, frame presented then).
    std::deque<std::pair<std::int64_t, std::int64_t>> recent;
    int shortest = 0;             // the fewest frames 1000 ms took (0: never seen)
    const char* fault = nullptr;  // "the clock ran backwards", "the clock ran fast"
    int fault_frame = 0;          // the run's frame where the fault was seen
};
// A reading `ms` of the taped clock, taken after `frames_presented` frames.
void reading(Check& check, int ms, std::int64_t frames_presented);

}  // namespace honest_clock
