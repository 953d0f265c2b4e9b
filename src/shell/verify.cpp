// The verifier (see verify.h): a replay played through the whole game, and
// what its header says held against what was played.
#include "shell/verify.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "game/fair_start.h"
#include "game/game_state.h"
#include "game/state_image.h"
#include "platform/platform.h"
#include "shell/opened_replay.h"

#ifndef VARNHOLT_VERSION
// Stands in when the build defines no version. not_eligible compares versions exactly, so such a
// build finds only replays whose header says "unknown" eligible.
#define VARNHOLT_VERSION "unknown"
#endif

namespace {

constexpr int ELIGIBLE_FORMAT = 2;  // the first format that taped no chance

// What the header says against what the run came to when played: the
// first difference, or "".
std::string header_difference(const platform::ReplayOutcome& played) {
    if (played.recorded_score != played.score)
        return "the header's score " + std::to_string(played.recorded_score) + " was not played";
    if (played.recorded_stages != played.stages)
        return "the header's stages " + std::to_string(played.recorded_stages) + " were not played";
    if (played.recorded_frames != played.frames)
        return "the header's frames " + std::to_string(played.recorded_frames) + " were not played";
    // The message leaves the name's bytes out, unlike the numbers above, so nothing from the file
    // needs escaping here.
    if (played.recorded_name != played.name) return "the header's name is not the one typed";
    return std::string();
}

// Why a run that plays back is not eligible, or "", and where.
std::string not_eligible(const platform::ReplayOutcome& played, const std::string& start, int* at_frame) {
    *at_frame = 0;
    if (played.format < ELIGIBLE_FORMAT) return "format " + std::to_string(played.format) + " replay";
    // The version is text from the file and ends up in a printed line, hence escaped().
    if (played.game_version != VARNHOLT_VERSION) return "recorded by game version " + escaped(played.game_version);
    // Only the lowest bit counts: an increment of 6 is refused, 7 passes.
    if ((played.generator_increment & 1u) == 0) return "a generator no seeding makes";
    // The play has left its final state in the global `game`. The start state is restored over a
    // fresh one, so that unfair_start judges how the run began and not how it ended.
    game = GameState{};
    std::string unfair = restore_state_image(start) ? unfair_start(game, played.ranking) : "a damaged start";
    game = GameState{};
    if (!unfair.empty()) return unfair;
    // The one reason here that sets a frame of its own; the others report frame 0.
    if (!played.clock_fault.empty()) {
        *at_frame = played.clock_fault_frame;
        return played.clock_fault;
    }
    return std::string();
}

// Why the header's date cannot be the run's, or "": before replays were
// recorded at all, or more than a day after the file was written.
std::string date_fault(std::int64_t date, std::int64_t written_at) {
    if (date < REPLAYS_BEGAN) return "the header's date is before the game recorded replays";
    // The slack is taken off the date, not added to `written_at`. The check above has already
    // turned away small and negative dates, so the subtraction cannot overflow.
    if (date - DATE_SLACK_SECONDS > written_at) return "the header's date is after the file was written";
    return std::string();
}

PlayNumbers numbers_of(const PlayWatch& watch, const platform::ReplayOutcome& played) {
    PlayNumbers numbers;
    // At least 1, so that a play with no watched frame divides by one and not by zero.
    const double frames = watch.frames > 0 ? watch.frames : 1;
    // For example, 30 shots in 1200 frames give 25.
    numbers.shots_per_1000_frames = 1000.0 * watch.shots / frames;
    numbers.pointer_per_frame = static_cast<double>(played.pointer_travel) / frames;
    if (played.clock_frames > 0)
        numbers.clock_ms_per_frame = static_cast<double>(played.clock_ms) / static_cast<double>(played.clock_frames);
    numbers.enemies_shot = static_cast<int>(watch.reactions.size());
    // Strictly fewer: a fall after 11 frames counts as quick, one after 12 does not.
    for (const int reaction : watch.reactions) numbers.quick_falls += reaction < QUICK_FALL_FRAMES ? 1 : 0;
    if (!watch.reactions.empty()) {
        std::vector<int> sorted = watch.reactions;
        std::sort(sorted.begin(), sorted.end());
        constexpr double MS_PER_FRAME = 1000.0 / platform::FRAMES_PER_SECOND;
        // With an even count this is the upper of the two middle values: of 10, 20, 30 and 40
        // frames it takes 30, which is 500 ms at 60 frames a second.
        numbers.median_reaction_ms = sorted[sorted.size() / 2] * MS_PER_FRAME;
        numbers.fastest_reaction_ms = sorted.front() * MS_PER_FRAME;
    }
    return numbers;
}

}  // namespace

std::string escaped(const std::string& text) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Unsigned before the comparisons and shifts: where char is signed, a byte such as 0x83
        // would be negative and index DIGITS out of bounds.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5c, so a literal "\x1b" in the text cannot be
        // mistaken for an escaped byte 0x1b.
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += DIGITS[byte >> 4];
            out += DIGITS[byte & 15];
        }
    }
    return out;
}

int Verdict::exit_status() const {
    switch (outcome) {
    case Outcome::ELIGIBLE: return platform::EXIT_OK;
    case Outcome::NOT_ELIGIBLE: return platform::EXIT_NOT_ELIGIBLE;
    case Outcome::DEPARTED: return platform::EXIT_DEPARTED;
    case Outcome::NOT_A_REPLAY: return platform::EXIT_NOT_A_REPLAY;
    }
    // Reached only by a value outside the enumerators; it then counts as no replay.
    return platform::EXIT_NOT_A_REPLAY;
}

std::string Verdict::line() const {
    if (outcome == Outcome::NOT_A_REPLAY) return reason;
    std::string text = "frames " + std::to_string(frames) + ", score " + std::to_string(score) + ", stages " +
                       std::to_string(stages) + ", ";
    switch (outcome) {
    case Outcome::ELIGIBLE: return text + "ok, eligible";
    case Outcome::NOT_ELIGIBLE: return text + "ok, not eligible: " + reason + " at frame " + std::to_string(at_frame);
    default: break;
    }
    text += "departed at frame " + std::to_string(at_frame);
    // The reason is empty when the play itself departed, and filled when only the header
    // disagreed.
    if (!reason.empty()) text += ": " + reason;
    return text;
}

Verdict verify_replay_bytes(const std::string& bytes, const VerifyLimits& limits) {
    Verdict verdict;
    game = GameState{};  // nothing of an earlier call, or of a game, carries over
    std::string start;
    // `verdict` starts out as NOT_A_REPLAY, so the early returns here and below need to fill in
    // the reason alone.
    if (platform::open_replay_bytes(bytes, platform::REPLAY_VERIFY, &start, &verdict.reason) != 0) return verdict;
    platform::ReplayOutcome played{};
    PlayWatch watch;
    watch.max_frames = limits.max_frames;
    if (play_opened_replay(start, &played, &verdict.reason, &watch) != 0) {
        // A start that fails before the state is restored leaves no reason, and line() would print
        // an empty one.
        if (verdict.reason.empty()) verdict.reason = "a replay that cannot be played";
        return verdict;
    }
    // Copied before the checks below, so that cut and departed verdicts also carry what was
    // played.
    verdict.frames = played.frames;
    verdict.score = played.score;
    verdict.stages = played.stages;
    verdict.name = played.name;
    verdict.date = played.date;
    verdict.game_version = played.game_version;
    verdict.shortest_lockout = played.shortest_lockout;
    verdict.ticket = played.ticket;
    // Cut at the bound: not played to its end, so nothing else is known.
    if (watch.cut) {
        verdict.outcome = Verdict::Outcome::NOT_ELIGIBLE;
        // One past the bound, since the play stops once the count exceeds it: with a bound of 3600
        // this is 3601.
        verdict.at_frame = watch.frames;
        verdict.reason = "longer than " + std::to_string(limits.max_frames) + " frames";
        return verdict;
    }
    if (played.departed != 0) {
        verdict.outcome = Verdict::Outcome::DEPARTED;
        verdict.at_frame = played.departed_frame;
        return verdict;
    }
    verdict.reason = header_difference(played);
    if (!verdict.reason.empty()) {
        verdict.outcome = Verdict::Outcome::DEPARTED;
        // A header difference shows only once the whole run is played, so it is placed at the last
        // frame.
        verdict.at_frame = played.frames;
        return verdict;
    }
    // Filled in for runs found not eligible as well, but not for cut or departed ones.
    verdict.numbers = numbers_of(watch, played);
    verdict.reason = not_eligible(played, start, &verdict.at_frame);
    if (verdict.reason.empty())
        verdict.reason = date_fault(played.date, limits.written_at != 0 ? limits.written_at : std::time(nullptr));
    verdict.outcome = verdict.reason.empty() ? Verdict::Outcome::ELIGIBLE : Verdict::Outcome::NOT_ELIGIBLE;
    return verdict;
}
