// The system's clock on Linux: CLOCK_MONOTONIC, which clock_nanosleep can
// sleep on to an absolute time (see sdl_backend.h).
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

std::uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * NS_PER_SECOND + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleep_until(std::uint64_t deadline) {
    const timespec until{static_cast<time_t>(deadline / NS_PER_SECOND), static_cast<long>(deadline % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace sdl_backend
