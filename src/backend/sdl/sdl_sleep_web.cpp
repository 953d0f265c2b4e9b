// The clock in the browser, and the wait for the next frame on the display's
// own refresh (requestAnimationFrame). The game keeps its 60 frames a second
// on any display: a frame waits for the first refresh that comes within half
// a refresh of its deadline, so a 60 Hz display shows every refresh, a 120 Hz
// one every second, and a 144 Hz one two or three in turn (16.67 ms on
// average). Between refreshes the page, its events and its sound run: the
// game's stack waits meanwhile (Asyncify), as it sleeps on the desktop.
#include <emscripten.h>

#include <cstdint>

#include "backend/sdl/sdl_backend.h"

namespace {

// Resolves at the display's next refresh with that refresh's time (ms). A
// page that is hidden has no refreshes: a timer stands in, so that sound
// and the run's end still come.
// clang-format off
EM_ASYNC_JS(double, next_refresh_ms, (), {
    return await new Promise(function(resolve) {
        var done = false;
        function at(time) {
            if (done) return;
            done = true;
            resolve(performance.now());
        }
        requestAnimationFrame(at);
        setTimeout(at, 100);
    });
});
// clang-format on

// The display's refresh interval, learnt from the refreshes seen: the
// shortest of the last REFRESHES_KEPT intervals, since a refresh is never
// early, only missed (a busy frame, a hidden page's timer).
constexpr int REFRESHES_KEPT = 60;
double intervals_ms[REFRESHES_KEPT] = {};
int next_interval = 0;
double last_refresh_ms = 0;

double refresh_interval_ms() {
    double shortest = 0;
    for (const double interval : intervals_ms)
        if (interval > 0 && (shortest == 0 || interval < shortest)) shortest = interval;
    return shortest > 0 ? shortest : 1000.0 / 60.0;
}

void note_refresh(double now_ms) {
    const double interval = now_ms - last_refresh_ms;
    last_refresh_ms = now_ms;
    if (interval < 2.0 || interval > 100.0) return;  // no display runs that fast, or that slow
    intervals_ms[next_interval] = interval;
    next_interval = (next_interval + 1) % REFRESHES_KEPT;
}

}  // namespace

namespace sdl_backend {

std::uint64_t monotonic_ns() { return static_cast<std::uint64_t>(emscripten_get_now() * 1e6); }

// Waits at least for one refresh, even for a frame already due: the page
// must have its turn after every frame, or it would stand still.
void sleep_until(std::uint64_t deadline) {
    for (;;) {
        const double now_ms = next_refresh_ms();
        note_refresh(now_ms);
        const double left_ms = static_cast<double>(deadline) / 1e6 - now_ms;
        if (left_ms <= refresh_interval_ms() / 2) return;
    }
}

}  // namespace sdl_backend
