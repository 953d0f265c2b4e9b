// What every game test starts from: a fresh scripted machine and a zeroed
// game state, as at program start before start-up has run.
#pragma once

#include <gtest/gtest.h>

#include "backend/scripted/scripted.h"
#include "game/game_state.h"

inline void reset_world() {
    scripted::reset();
    game = GameState{};
}

// The eight sounds, loaded in start-up's order, so that plays and stops are
// recorded against real handles.
inline void load_sounds() {
    game.shot_sound = platform::load_sound("sound/shot_1.mp3", 3, -1);
    game.title_music = platform::load_sound("sound/title1.mp3", 3, -1);
    game.start_music = platform::load_sound("sound/gamestart.mp3", 3, -1);
    game.stage12_music = platform::load_sound("sound/bgm12.mp3", 3, -1);
    game.stage3_music = platform::load_sound("sound/bgm3.mp3", 3, -1);
    game.game_over_sound = platform::load_sound("sound/gameover.mp3", 3, -1);
    game.ranking_music = platform::load_sound("sound/ranking.mp3", 3, -1);
    game.damage_sound = platform::load_sound("sound/jikidamage.mp3", 3, -1);
}

// How often `handle` was started since the record was last cleared.
inline int plays_of(int handle) {
    int plays = 0;
    for (const scripted::SoundCall& call : scripted::record().sounds)
        if (call.op == scripted::SoundOp::Play && call.handle == handle) ++plays;
    return plays;
}

// A fixture for tests that need nothing else.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override { reset_world(); }
};
