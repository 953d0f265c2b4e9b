// The verifier (see verify.h): a replay played through the whole game, and
// what its header says held against what was played.
#include "shell/verify.h"

#include <string>

#include "game/fair_start.h"
#include "game/game_state.h"
#include "game/state_image.h"
#include "platform/platform.h"
#include "shell/opened_replay.h"

#ifndef VARNHOLT_VERSION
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
    if (played.recorded_name != played.name) return "the header's name is not the one typed";
    return std::string();
}

// Why a run that plays back is not eligible, or "", and where.
std::string not_eligible(const platform::ReplayOutcome& played, const std::string& start, int* at_frame) {
    *at_frame = 0;
    if (played.format < ELIGIBLE_FORMAT) return "format " + std::to_string(played.format) + " replay";
    if (played.game_version != VARNHOLT_VERSION) return "recorded by game version " + played.game_version;
    if ((played.generator_increment & 1u) == 0) return "a generator no seeding makes";
    game = GameState{};
    std::string unfair = restore_state_image(start) ? unfair_start(game, played.ranking) : "a damaged start";
    game = GameState{};
    if (!unfair.empty()) return unfair;
    if (!played.clock_fault.empty()) {
        *at_frame = played.clock_fault_frame;
        return played.clock_fault;
    }
    return std::string();
}

}  // namespace

int Verdict::exit_status() const {
    switch (outcome) {
    case Outcome::ELIGIBLE: return platform::EXIT_OK;
    case Outcome::NOT_ELIGIBLE: return platform::EXIT_NOT_ELIGIBLE;
    case Outcome::DEPARTED: return platform::EXIT_DEPARTED;
    case Outcome::NOT_A_REPLAY: return platform::EXIT_NOT_A_REPLAY;
    }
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
    if (!reason.empty()) text += ": " + reason;
    return text;
}

Verdict verify_replay_bytes(const std::string& bytes) {
    Verdict verdict;
    game = GameState{};  // nothing of an earlier call, or of a game, carries over
    std::string start;
    if (platform::open_replay_bytes(bytes, platform::REPLAY_VERIFY, &start, &verdict.reason) != 0) return verdict;
    platform::ReplayOutcome played{};
    if (play_opened_replay(start, &played, &verdict.reason) != 0) {
        if (verdict.reason.empty()) verdict.reason = "a replay that cannot be played";
        return verdict;
    }
    verdict.frames = played.frames;
    verdict.score = played.score;
    verdict.stages = played.stages;
    verdict.name = played.name;
    verdict.date = played.date;
    verdict.game_version = played.game_version;
    verdict.shortest_lockout = played.shortest_lockout;
    if (played.departed != 0) {
        verdict.outcome = Verdict::Outcome::DEPARTED;
        verdict.at_frame = played.departed_frame;
        return verdict;
    }
    verdict.reason = header_difference(played);
    if (!verdict.reason.empty()) {
        verdict.outcome = Verdict::Outcome::DEPARTED;
        verdict.at_frame = played.frames;
        return verdict;
    }
    verdict.reason = not_eligible(played, start, &verdict.at_frame);
    verdict.outcome = verdict.reason.empty() ? Verdict::Outcome::ELIGIBLE : Verdict::Outcome::NOT_ELIGIBLE;
    return verdict;
}
