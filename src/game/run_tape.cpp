// The run's tape, seen from the game (see run_tape.h).
#include "game/run_tape.h"

#include "game/game_state.h"
#include "game/session.h"
#include "game/state_image.h"
#include "platform/platform.h"
#include "ranking/ranking_table.h"

void start_run_tape() { platform::begin_run_tape(state_image(), format_ranking(game.ranking), game.ranking_path); }

void note_tape_frame() {
    if (platform::end_tape_frame() != 0) platform::note_state_checksum(state_checksum());
}

void end_run_tape() {
    if (platform::run_taped() == 0) return;
    // The replay whose score stands on the board is kept for good.
    int kept[RANKING_ROWS];
    for (int row = 0; row < RANKING_ROWS; ++row) kept[row] = game.ranking[row].score;
    const platform::RunSummary summary{game.score, game.stage, game.name_buffer};
    platform::end_run_tape(state_checksum(), summary, kept, RANKING_ROWS);
}

void end_session_early() {
    end_run_tape();
    if (platform::replay_playing() == 0) end_session();
}
