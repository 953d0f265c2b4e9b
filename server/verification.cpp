// The one place that reads the verifier's verdict (shell/verify.h).
#include "verification.h"

#include "replay/replay_file.h"
#include "shell/verify.h"

runs::Outcome verify_run(const std::string& replay) {
    const Verdict verdict = verify_replay_bytes(replay);
    runs::Outcome outcome;
    outcome.score = verdict.score;
    outcome.stages = verdict.stages;
    outcome.frames = verdict.frames;
    outcome.name = verdict.name;
    outcome.played_at = verdict.date;
    if (verdict.game_version != replay_game_version() && verdict.outcome != Verdict::Outcome::NOT_A_REPLAY) {
        outcome.reason = "game version " + verdict.game_version + ": this server verifies version " +
                         replay_game_version() + " only";
        return outcome;
    }
    switch (verdict.outcome) {
    case Verdict::Outcome::ELIGIBLE: outcome.accepted = true; break;
    case Verdict::Outcome::NOT_ELIGIBLE: outcome.reason = "not eligible: " + verdict.reason; break;
    case Verdict::Outcome::DEPARTED:
        outcome.reason = "departed from the game at frame " + std::to_string(verdict.at_frame);
        if (!verdict.reason.empty()) outcome.reason += ": " + verdict.reason;
        break;
    case Verdict::Outcome::NOT_A_REPLAY: outcome.reason = verdict.reason; break;
    }
    return outcome;
}
