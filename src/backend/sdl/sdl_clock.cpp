// Time and chance for the game: a millisecond clock, and R(n) from the
// game's generator (chance.h) seeded from the system's entropy.
#include <chrono>
#include <cstdint>

#include "backend/sdl/sdl_backend.h"
#include "os/entropy.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "replay/chance.h"
#include "replay/honest_clock.h"

namespace {

constexpr std::uint64_t CLOCK_MASK = 0x7FFFFFFFu;  // the clock is 31 bits wide and wraps to 0

honest_clock::Live& live_clock() {
    static honest_clock::Live clock;
    return clock;
}

}  // namespace

// ------------------------------------------ the door's operations (device.h)
namespace sdl_backend {

void clock_frame_presented() { honest_clock::frame_presented(live_clock()); }

}  // namespace sdl_backend

namespace device {

// The monotonic clock (time since boot), so a change of the wall clock
// cannot stretch or cut a reload lock-out, at an honest pace: never more
// than honest_clock::MAX_MS_PER_FRAME a presented frame, so a stalled
// frame cannot end a lock-out in fewer frames than a verifier accepts.
int clock_ms() {
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count();
    return honest_clock::read(live_clock(), static_cast<int>(static_cast<std::uint64_t>(ms) & CLOCK_MASK));
}

int random_int(int n) { return chance::draw(chance::game_generator(), n); }

void seed_random() {
    std::uint64_t words[2] = {};
    entropy::fill(words);
    chance::game_generator() = chance::seeded(words[0], words[1]);
}

}  // namespace device
