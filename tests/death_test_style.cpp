// The game's tests that end a process (a ranking file failure ends the game
// with status 1) run it in a fresh copy of this test program, not a fork:
// tests before them leave threads behind (the replay writer, the world
// sender), and a forked child would wait for ever at its exit on a condition
// that a thread it does not have was waiting on, so the whole program run at
// once would hang there. Set once the flags are read, before the first test.
#include <gtest/gtest.h>

namespace {

class DeathTestsInFreshCopies : public ::testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

::testing::Environment* const fresh_copies = ::testing::AddGlobalTestEnvironment(new DeathTestsInFreshCopies);

}  // namespace
