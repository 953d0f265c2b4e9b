// The verifier as a library: a replay's bytes played through the whole game
// with no window, no sound and no file, and the verdict on them.
//
// A verdict says whether the replay plays back to what it says (the tape
// holds every answer the game asks for, every state checksum matches, the
// header's score, stages, frames and name are those played), and whether the
// run is eligible for a shared ranking (a format that regenerates chance, a
// fair start, an honest clock, a date the run can have).
#pragma once

#include <cstdint>
#include <string>

// How a run was played, as a review of a world board reads it: the numbers
// that tell a machine or a slowed game from a person.
struct PlayNumbers {
    double shots_per_1000_frames = 0;
    double median_reaction_ms = 0;   // an enemy's appearance to its fall under a shot, at 60 frames a second
    double fastest_reaction_ms = 0;  // the quickest of those falls (0: none fell)
    int enemies_shot = 0;
    int quick_falls = 0;            // enemies that fell within QUICK_FALL_FRAMES of their appearance
    double pointer_per_frame = 0;   // pixels the pointer moved a frame, |dx| + |dy|
    double clock_ms_per_frame = 0;  // the taped clock's steps: 16.7 on a machine that keeps up
};

// A person sees an enemy, moves to it and shoots in more than this (200 ms);
// an enemy that falls sooner fell to a shot fired before it could be seen,
// or to a program that reads the game.
constexpr int QUICK_FALL_FRAMES = 12;

// What the verifier holds a replay to beyond its own play.
struct VerifyLimits {
    // A run of more frames is not eligible, and is not played further than
    // that: the world board's bound (0: none, as --verify plays any replay).
    int max_frames = 0;
    // When the file was written, seconds since 1970 UTC: the header's date
    // may be at most a day later (a clock set a little wrong). 0: now.
    std::int64_t written_at = 0;
};

// Replays came to be on this day (2026-12-16 UTC): a run dated earlier was
// not recorded by the game.
constexpr std::int64_t REPLAYS_BEGAN = 1797379200;
constexpr std::int64_t DATE_SLACK_SECONDS = std::int64_t{24} * 60 * 60;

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
    std::string ticket;   // the run ticket the header names ("" when none)
    PlayNumbers numbers;  // played back to its end: how it was played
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
Verdict verify_replay_bytes(const std::string& bytes, const VerifyLimits& limits = VerifyLimits{});

// `text` from a file as it may be printed: every byte that is not printable
// ASCII written as \xNN, so that no file steers the terminal.
std::string escaped(const std::string& text);
