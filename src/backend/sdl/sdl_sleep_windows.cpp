// The system's clock on Windows: the performance counter, and a
// high-resolution waitable timer to sleep on (see sdl_backend.h). Sleep()
// rounds to the scheduler's 15.6 ms tick; the high-resolution timer (Windows
// 10 1803 and later) wakes within about half a millisecond, without the
// process-wide timeBeginPeriod. Where it is missing, a plain waitable timer
// with a 1 ms period stands in.
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <cstdint>

#include "backend/sdl/sdl_backend.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace sdl_backend {

namespace {

std::uint64_t counter_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<std::uint64_t>(frequency.QuadPart);
}

// The timer, made at the first sleep and kept for the whole run.
HANDLE frame_timer() {
    static const HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                             TIMER_MODIFY_STATE | SYNCHRONIZE);
        if (made != nullptr) return made;
        timeBeginPeriod(1);
        return CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }();
    return timer;
}

}  // namespace

std::uint64_t monotonic_ns() {
    static const std::uint64_t frequency = counter_frequency();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    // Whole seconds and the rest apart: ticks * 1e9 would overflow.
    return ticks / frequency * NS_PER_SECOND + ticks % frequency * NS_PER_SECOND / frequency;
}

void sleep_until(std::uint64_t deadline) {
    const std::uint64_t now = monotonic_ns();
    if (deadline <= now) return;
    // A waitable timer's due time: negative for "from now", in 100 ns units.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>((deadline - now + 99) / 100);
    HANDLE timer = frame_timer();
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
    } else {
        Sleep(static_cast<DWORD>((deadline - now) / 1000000));
    }
}

}  // namespace sdl_backend
