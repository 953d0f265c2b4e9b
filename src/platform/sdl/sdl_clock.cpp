// Time and chance for the game: a millisecond clock and even random draws.
#include <chrono>
#include <cstdint>
#include <random>

#include "platform/device.h"
#include "platform/platform.h"

namespace {

constexpr std::uint64_t CLOCK_MASK = 0x7FFFFFFFu;  // the clock is 31 bits wide and wraps to 0

std::mt19937& random_source() {
    static std::mt19937 source = [] {
        std::random_device device;
        const auto now = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), now};
        return std::mt19937(seed);
    }();
    return source;
}

}  // namespace

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace platform;

// Milliseconds of the monotonic clock (time since boot), so a change of the
// wall clock cannot stretch or cut a reload lock-out.
int clock_ms() {
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count();
    return static_cast<int>(static_cast<std::uint64_t>(ms) & CLOCK_MASK);
}

// An even draw from 0..n; n below 0 gives 0.
int random_int(int n) {
    if (n <= 0) return 0;
    std::uniform_int_distribution<int> draw(0, n);
    return draw(random_source());
}

}  // namespace device
