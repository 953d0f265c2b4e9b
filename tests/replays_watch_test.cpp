// Watching a replay, on the scripted backend: the watcher's own keys (Space
// stands still, F and Right show every fourth frame, Esc leaves with status
// 0) and the recorded name standing in its field for 90 frames. The
// watcher's keys are read from the backend; the game's own reads are
// answered by the tape, so no key changes the run that is shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backend/scripted/scripted.h"
#include "game/state_image.h"
#include "shell/replays.h"
#include "test_support.h"

namespace {

constexpr int KEY_SPACE = 57, KEY_F = 33, KEY_RIGHT = 205;  // DirectInput scan codes
constexpr int NAME_SHOWN_FRAMES = 90;
constexpr int FAST_SPEED = 4;

// A run of three stages that ends in the name entry.
const std::string THREE_STAGES = std::string(VARNHOLT_SOURCE_DIR) + "/tests/replays/three-stages.replay";

struct Watched {
    int status = -1;
    int presents = 0;
    int name_presents = 0;  // presents while the recorded name stood in its field
    std::string final_state;
};

// Watches the three-stage golden replay; `at_present` may press the
// watcher's keys after each present (the count so far, 1 for the first).
Watched watch(const std::function<void(int presents)>& at_present = nullptr) {
    reset_world();
    Watched watched;
    scripted::on_present([&](int presents) {
        // The name's field presents with nothing drawn after it; every frame
        // of the game draws the watcher's mark last.
        const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
        if (!draws.empty() && draws.back().call == scripted::Call::TextInput) ++watched.name_presents;
        if (at_present) at_present(presents);
    });
    watched.status = watch_replay(THREE_STAGES.c_str());
    scripted::on_present(nullptr);
    watched.presents = scripted::record().presents;
    watched.final_state = state_image();
    return watched;
}

class Watch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plain_ = new Watched(watch()); }
    static void TearDownTestSuite() {
        delete plain_;
        plain_ = nullptr;
    }
    // The replay watched with no key pressed.
    static const Watched& plain() { return *plain_; }
    // Frames of the game shown when every one is.
    static int game_frames() { return plain().presents - NAME_SHOWN_FRAMES; }

private:
    static Watched* plain_;
};

Watched* Watch::plain_ = nullptr;

TEST_F(Watch, UntouchedItShowsEveryFrameAndTheRecordedNameFor90Frames) {
    EXPECT_EQ(plain().status, 0);
    EXPECT_EQ(plain().name_presents, NAME_SHOWN_FRAMES);
    EXPECT_GT(game_frames(), 6000) << "three stages, every frame shown";
}

TEST_F(Watch, FOrRightShowsEveryFourthFrameOfTheSameRun) {
    for (const int key : {KEY_F, KEY_RIGHT}) {
        // Held from the first frame on: it counts once, as it goes down.
        const Watched fast = watch([key](int presents) {
            if (presents == 1) scripted::set_key(key, true);
        });
        EXPECT_EQ(fast.status, 0) << key;
        EXPECT_EQ(fast.final_state, plain().final_state) << key << ": the run shown is the same";
        EXPECT_EQ(fast.name_presents, NAME_SHOWN_FRAMES) << key << ": the name stands as long at any speed";
        // The first frame is shown before the key is read.
        EXPECT_NEAR(fast.presents - NAME_SHOWN_FRAMES, 1 + (game_frames() - 1) / FAST_SPEED, 1) << key;
    }
}

TEST_F(Watch, SpaceStandsStillUntilItIsPressedAgain) {
    std::string state_early_in_pause;
    std::string state_late_in_pause;
    const Watched paused = watch([&](int presents) {
        if (presents == 300) scripted::set_key(KEY_SPACE, true);  // pauses at the next pump
        if (presents == 310) scripted::set_key(KEY_SPACE, false);
        if (presents == 305) state_early_in_pause = state_image();
        if (presents == 345) state_late_in_pause = state_image();
        if (presents == 350) scripted::set_key(KEY_SPACE, true);  // plays on
        if (presents == 351) scripted::set_key(KEY_SPACE, false);
    });
    EXPECT_EQ(paused.status, 0);
    EXPECT_EQ(state_early_in_pause, state_late_in_pause) << "no frame of the run is played while paused";
    EXPECT_EQ(paused.presents, plain().presents + 50) << "the window is shown on while paused";
    EXPECT_EQ(paused.final_state, plain().final_state) << "the same run, played to its end";
}

TEST_F(Watch, EscLeavesAtOnceWithStatusZero) {
    const Watched left = watch([](int presents) {
        if (presents == 200) scripted::set_key(platform::KEY_ESC, true);
    });
    EXPECT_EQ(left.status, 0) << "leaving is no failure, though the run was not played to its end";
    EXPECT_EQ(left.presents, 200);
    EXPECT_EQ(left.name_presents, 0);
}

}  // namespace
