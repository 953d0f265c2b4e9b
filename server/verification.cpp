// The one place that reads the verifier's verdict (shell/verify.h).
#include "verification.h"

#include "replay/replay_file.h"
#include "review.h"
#include "shell/verify.h"
#include "world/protocol.h"

// Plays the replay through the verifier and turns its verdict into the outcome to be stored. The
// play's numbers, score and name are copied before the verdict is judged, so a refused run keeps
// them too. They must also be in place before the flags are worked out, since flags_of reads the
// outcome itself. Only the eligible case sets accepted; the others leave a reason.
runs::Outcome verify_run(const std::string& replay) {
    VerifyLimits limits;
    limits.max_frames = static_cast<int>(world_protocol::MAX_RUN_FRAMES);
    const Verdict verdict = verify_replay_bytes(replay, limits);
    runs::Outcome outcome;
    const PlayNumbers& numbers = verdict.numbers;
    outcome.shots_per_1000_frames = numbers.shots_per_1000_frames;
    outcome.median_reaction_ms = numbers.median_reaction_ms;
    outcome.fastest_reaction_ms = numbers.fastest_reaction_ms;
    outcome.pointer_per_frame = numbers.pointer_per_frame;
    outcome.clock_ms_per_frame = numbers.clock_ms_per_frame;
    outcome.quick_falls = numbers.quick_falls;
    outcome.score = verdict.score;
    outcome.stages = verdict.stages;
    outcome.frames = verdict.frames;
    outcome.name = verdict.name;
    outcome.played_at = verdict.date;
    // Comes before the switch, so a replay of another version is refused for its version even if
    // the verdict was eligible. Bytes that are no replay skip this and keep the verifier's own
    // reason.
    if (verdict.game_version != replay_game_version() && verdict.outcome != Verdict::Outcome::NOT_A_REPLAY) {
        outcome.reason = "game version " + escaped(verdict.game_version) + ": this server verifies version " +
                         replay_game_version() + " only";
        return outcome;
    }
    switch (verdict.outcome) {
    case Verdict::Outcome::ELIGIBLE:
        outcome.accepted = true;
        outcome.flags = review::flags_of(outcome, numbers.enemies_shot);
        break;
    case Verdict::Outcome::NOT_ELIGIBLE: outcome.reason = "not eligible: " + verdict.reason; break;
    case Verdict::Outcome::DEPARTED:
        outcome.reason = "departed from the game at frame " + std::to_string(verdict.at_frame);
        if (!verdict.reason.empty()) outcome.reason += ": " + verdict.reason;
        break;
    case Verdict::Outcome::NOT_A_REPLAY: outcome.reason = verdict.reason; break;
    }
    return outcome;
}
