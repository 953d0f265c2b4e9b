// An honest clock, and the check that a taped one was (see honest_clock.h).
#include "replay/honest_clock.h"

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace honest_clock {

namespace {

constexpr std::uint32_t CLOCK_MASK = 0x7FFFFFFFu;  // the clock is 31 bits wide
// A step of the 31-bit clock this large or more is a step backwards.
constexpr int BACKWARDS = 1 << 30;

// The fault's words, with the bound the check holds the tape to.
const std::string& ran_fast() {
    static const std::string words =
        "the clock ran fast (a lock-out in fewer than " + std::to_string(MIN_LOCKOUT_FRAMES) + " frames)";
    return words;
}

int advanced(int ms, int by) {
    return static_cast<int>((static_cast<std::uint32_t>(ms) + static_cast<std::uint32_t>(by)) & CLOCK_MASK);
}

}  // namespace

int read(Live& clock, int device_ms) {
    if (!clock.started) {
        clock = Live{};
        clock.started = true;
        clock.answer = device_ms;
        clock.device = device_ms;
        clock.allowance = MAX_MS_PER_FRAME;
        return device_ms;
    }
    const int moved = platform::clock_elapsed_ms(device_ms, clock.device);
    clock.device = device_ms;
    if (moved < BACKWARDS) clock.owed = std::min(MAX_OWED_MS, clock.owed + moved);
    const int step = std::min(clock.owed, clock.allowance);
    clock.owed -= step;
    clock.allowance -= step;
    clock.answer = advanced(clock.answer, step);
    return clock.answer;
}

void frame_presented(Live& clock) { clock.allowance = MAX_MS_PER_FRAME; }

void reading(Check& check, int ms, std::int64_t frames_presented) {
    if (check.fault != nullptr) return;
    if (!check.started) {
        check.started = true;
        check.last = ms;
        check.recent.emplace_back(0, frames_presented);
        return;
    }
    const int step = platform::clock_elapsed_ms(ms, check.last);
    if (step >= BACKWARDS) {
        check.fault = "the clock ran backwards";
        return;
    }
    check.last = ms;
    check.total += step;
    // A reload at a reading still in `recent` would end its lock-out here.
    while (!check.recent.empty() && check.total - check.recent.front().first >= LOCKOUT_MS) {
        const auto frames = static_cast<int>(frames_presented - check.recent.front().second);
        if (check.shortest == 0 || frames < check.shortest) check.shortest = frames;
        if (frames < MIN_LOCKOUT_FRAMES) {
            check.fault = ran_fast().c_str();
            return;
        }
        check.recent.pop_front();
    }
    // Of readings alike, the latest one would give the shortest lock-out.
    if (!check.recent.empty() && check.recent.back().first == check.total)
        check.recent.back().second = frames_presented;
    else
        check.recent.emplace_back(check.total, frames_presented);
}

}  // namespace honest_clock
