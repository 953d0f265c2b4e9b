#include "backend/sdl/frame_pacer.h"

namespace sdl_backend {

namespace {

// Ticks from the schedule's base to the end of frame `frames`, exact:
// frames × frequency / rate without overflow for any realistic run.
std::uint64_t schedule_offset(const FramePacer& pacer, std::uint64_t frames) {
    const std::uint64_t rate = static_cast<std::uint64_t>(pacer.rate);
    return (frames / rate) * pacer.frequency + (frames % rate) * pacer.frequency / rate;
}

}  // namespace

FramePacer make_pacer(std::uint64_t frequency, int rate, double slack_fraction) {
    FramePacer pacer;
    pacer.frequency = frequency;
    pacer.rate = rate > 0 ? rate : FRAME_RATE;
    pacer.slack = static_cast<std::uint64_t>(static_cast<double>(frame_period(pacer)) * slack_fraction);
    return pacer;
}

std::uint64_t frame_period(const FramePacer& pacer) {
    const std::uint64_t rate = static_cast<std::uint64_t>(pacer.rate);
    return (pacer.frequency + rate - 1) / rate;
}

std::uint64_t next_frame_deadline(FramePacer& pacer, std::uint64_t now) {
    if (!pacer.started) {
        // The first present shows at once and starts the schedule.
        pacer.started = true;
        pacer.base = now;
        pacer.frames = 0;
        return now;
    }
    pacer.frames += 1;
    std::uint64_t deadline = pacer.base + schedule_offset(pacer, pacer.frames);
    if (now > deadline && now - deadline > STALL_FRAMES * frame_period(pacer)) {
        // A stall (a slow load, a debugger): start a new schedule here.
        pacer.base = now;
        pacer.frames = 0;
        return now;
    }
    return deadline > pacer.slack ? deadline - pacer.slack : 0;
}

void restart_pacer(FramePacer& pacer) { pacer.started = false; }

}  // namespace sdl_backend
