// What every game test starts from: a fresh scripted machine and a zeroed
// game state, as at program start before start-up has run.
#pragma once

#include <gtest/gtest.h>

#include "platform/scripted/scripted.h"
#include "shell/game_state.h"

inline void reset_world() {
    scripted::reset();
    game = GameState{};
}

// A fixture for tests that need nothing else.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override { reset_world(); }
};
