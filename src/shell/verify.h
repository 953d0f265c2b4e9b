// The verifier as a library: a replay's bytes played through the whole game
// with no window, no sound and no file, and the verdict on them.
//
// A verdict says whether the replay plays back to what it says (the tape
// holds every answer the game asks for, every state checksum matches, the
// header's score, stages, frames and name are those played), and whether the
// run is eligible for a shared ranking (a format that regenerates chance, a
// fair start, an honest clock).
#pragma once

#include <cstdint>
#include <string>

struct Verdict {
    enum class Outcome { ELIGIBLE, NOT_ELIGIBLE, DEPARTED, NOT_A_REPLAY };
    Outcome outcome = Outcome::NOT_A_REPLAY;
    int frames = 0, score = 0, stages = 0;  // as played
    int at_frame = 0;                       // where it departed or was found not eligible
    std::string reason;                     // why not eligible / not a replay ("" otherwise)
    std::string name;                       // the name entered, Shift-JIS bytes ("" if none)
    std::int64_t date = 0;                  // the run's start, seconds since 1970 UTC
    std::string game_version;               // from the header
    // The fewest frames 1000 ms of the taped clock took from any reading (a
    // reload there would have ended its lock-out then); 0 when none passed.
    int shortest_lockout = 0;
    // The exit status of --verify (platform/exit_status.h): 0 eligible,
    // 4 not eligible, 1 departed, 2 not a replay.
    int exit_status() const;
    // "frames 6162, score 56700, stages 3, ok, eligible",
    // "frames 6162, score 56700, stages 3, ok, not eligible: format 1 replay at frame 0",
    // "frames 812, score 300, stages 1, departed at frame 240",
    // "not a replay (wrong magic)".
    std::string line() const;
};

// Plays the replay in `bytes` through the whole game on the backend linked
// (the headless one in the verifier's library). No window, no sound, no file
// read or written, nothing printed. Callable many times in one process:
// each call starts from a clean game state.
Verdict verify_replay_bytes(const std::string& bytes);
