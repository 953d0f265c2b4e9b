// The frame clock: the game's own 60 Hz, on which present() sleeps after
// each show, because the display's refresh is no clock. frame_pacer.h does
// the arithmetic of the deadlines; sdl_sleep_<os>.cpp reads the system's
// monotonic clock and sleeps on it.
#include <cstdint>

#include "backend/sdl/frame_pacer.h"
#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr double VSYNC_SLACK = 0.5;  // with vsync kept, wait only for presents this much of a frame early

FramePacer pacer;

}  // namespace

void start_frame_clock() { pacer = make_pacer(NS_PER_SECOND, FRAME_RATE, vsync_kept() ? VSYNC_SLACK : 0.0); }

void wait_for_next_frame() {
    const std::uint64_t deadline = next_frame_deadline(pacer, monotonic_ns());
    if (deadline > monotonic_ns()) sleep_until(deadline);
}

void restart_frame_clock() { restart_pacer(pacer); }

}  // namespace sdl_backend
