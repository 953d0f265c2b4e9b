// The frame clock in the browser: the game's own 60 Hz as on the desktop
// (frame_pacer.h), but every frame waits for at least one refresh of the
// display (sdl_sleep_web.cpp), also a frame that is late: the page's events,
// sound and picture move on only while the game waits.
#include <cstdint>

#include "backend/sdl/frame_pacer.h"
#include "backend/sdl/sdl_backend.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

FramePacer pacer;

}  // namespace

void start_frame_clock() { pacer = make_pacer(NS_PER_SECOND, FRAME_RATE, 0.0); }

void wait_for_next_frame() { sleep_until(next_frame_deadline(pacer, monotonic_ns())); }

void restart_frame_clock() { restart_pacer(pacer); }

}  // namespace sdl_backend
