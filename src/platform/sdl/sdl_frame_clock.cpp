// The frame clock: the game's own 60 Hz, on which present() sleeps after
// each show, because the display's refresh is no clock. frame_pacer.h does
// the arithmetic of the deadlines; this file reads the system's monotonic
// clock and sleeps on it.
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_diagnostics.h"

namespace sdl_backend {

namespace {

constexpr double VSYNC_SLACK = 0.5;  // with vsync kept, wait only for presents this much of a frame early
constexpr std::uint64_t NS_PER_SECOND = 1000000000;

FramePacer pacer;

// The frame clock's counter: nanoseconds of the monotonic clock, the clock
// that clock_nanosleep can sleep on to an absolute time.
std::uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * NS_PER_SECOND + static_cast<std::uint64_t>(now.tv_nsec);
}

// Sleeps until the monotonic clock reaches `deadline` (nanoseconds). An
// absolute deadline neither drifts nor adds up the sleep's own overshoot,
// and the processor is idle meanwhile: no spinning.
void sleep_until(std::uint64_t deadline) {
    const timespec until{static_cast<time_t>(deadline / NS_PER_SECOND), static_cast<long>(deadline % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

void start_frame_clock() { pacer = make_pacer(NS_PER_SECOND, FRAME_RATE, vsync_kept() ? VSYNC_SLACK : 0.0); }

void wait_for_next_frame() {
    const std::uint64_t deadline = next_frame_deadline(pacer, monotonic_ns());
    if (deadline > monotonic_ns()) sleep_until(deadline);
}

void restart_frame_clock() { restart_pacer(pacer); }

}  // namespace sdl_backend
