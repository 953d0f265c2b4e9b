// Firing, reloading, the shared lock-out and the weapon change.
#include "play/weapons.h"
#include "play_support.h"

namespace {

constexpr int SHOT_SOUND = 7;
constexpr int LEFT = platform::MOUSE_LEFT;
constexpr int RIGHT = platform::MOUSE_RIGHT;
constexpr int BOTH = LEFT | RIGHT;
constexpr int NONE = 0;

// A run in progress: full magazines, ten reloads each, no lock-out running.
class WeaponTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fill_weapons();
        game.shot_sound = SHOT_SOUND;
        scripted::set_clock(100000);
    }
    static void frame(int buttons) {
        scripted::set_buttons(buttons);
        update_weapons();
    }
    static int shots() { return plays_of(SHOT_SOUND); }
};

TEST_F(WeaponTest, WeaponsOneAndTwoFireOncePerPress) {
    for (int w : {0, 1}) {
        SetUp();
        game.weapon = w;
        frame(LEFT);
        frame(LEFT);
        frame(LEFT);
        EXPECT_EQ(shots(), 1) << "weapon " << w;
        EXPECT_EQ(game.ammo[w], MAGAZINE_SIZE[w] - 1);
        frame(NONE);
        EXPECT_EQ(game.click_latch, 0);
        frame(LEFT);
        EXPECT_EQ(shots(), 2);
        EXPECT_EQ(game.click_latch, 1);
    }
}

TEST_F(WeaponTest, ShotSoundStartsOnceFromTheBeginning) {
    frame(LEFT);
    ASSERT_EQ(scripted::record().sounds.size(), 1u);
    const scripted::SoundCall& call = scripted::record().sounds[0];
    EXPECT_EQ(call.handle, SHOT_SOUND);
    EXPECT_EQ(call.play_type, platform::PLAY_ONCE);
    EXPECT_EQ(call.restart, 1);
}

TEST_F(WeaponTest, BulletIsResolvedAtTheMousePoint) {
    place_target(0, KIND_ENEMY1, 3, 100, 100, 50);
    scripted::set_mouse(120, 130);
    frame(LEFT);
    EXPECT_EQ(game.targets[0].hp, 2);
}

TEST_F(WeaponTest, EmptyMagazineFiresNothingAndLeavesTheLatchClear) {
    for (int w : {0, 1, 2}) {
        SetUp();
        game.weapon = w;
        game.ammo[w] = 0;
        game.reloads_left[w == 2 ? 1 : 0] = 0;
        game.autofire_count = 6;
        frame(LEFT);
        EXPECT_EQ(shots(), 0) << "weapon " << w;
        EXPECT_EQ(game.click_latch, 0);
        EXPECT_EQ(game.autofire_count, 6);
    }
}

TEST_F(WeaponTest, WeaponOneReloadsOnlyWhenNotFull) {
    frame(RIGHT);
    EXPECT_EQ(game.reload_started_ms, 0);
    game.ammo[0] = 5;
    frame(RIGHT);
    EXPECT_EQ(game.ammo[0], 6);
    EXPECT_EQ(game.reload_started_ms, 100000);
}

TEST_F(WeaponTest, PressDuringLockOutFiresWhenItEndsIfStillHeld) {
    game.ammo[0] = 5;
    frame(RIGHT);  // reload at 100000
    scripted::set_clock(100999);
    frame(LEFT);
    EXPECT_EQ(shots(), 0);
    EXPECT_EQ(game.click_latch, 0);
    scripted::set_clock(101000);
    frame(LEFT);
    EXPECT_EQ(shots(), 1);
}

TEST_F(WeaponTest, ButtonHeldSinceTheShotBeforeTheReloadWaitsForARelease) {
    game.weapon = 1;
    game.ammo[1] = 1;
    frame(LEFT);  // last bullet, latch set
    frame(BOTH);  // empty weapon 2 reloads, button still held
    EXPECT_EQ(game.ammo[1], 12);
    scripted::set_clock(102000);
    frame(LEFT);
    EXPECT_EQ(shots(), 1);
    frame(NONE);
    frame(LEFT);
    EXPECT_EQ(shots(), 2);
}

// Weapons 2 and 3 reload when empty, whatever is in the hand and whether or
// not a lock-out runs; one frame can reload both and spend one of each.
TEST_F(WeaponTest, EmptyWeaponsTwoAndThreeReloadWhateverIsSelected) {
    game.weapon = 0;
    game.ammo[1] = 0;
    game.ammo[2] = 0;
    game.reload_started_ms = 99990;  // a lock-out runs
    frame(RIGHT);
    EXPECT_EQ(game.ammo[1], 12);
    EXPECT_EQ(game.ammo[2], 25);
    EXPECT_EQ(game.reloads_left[0], 9);
    EXPECT_EQ(game.reloads_left[1], 9);
    EXPECT_EQ(game.reload_started_ms, 100000);
}

TEST_F(WeaponTest, CountedReloadNeedsAnEmptyMagazineAndAReloadLeft) {
    struct Case {
        int ammo, reloads;
        bool reloads_now;
    };
    for (Case c : {Case{3, 10, false}, Case{0, 0, false}, Case{0, 1, true}}) {
        SetUp();
        game.weapon = 1;
        game.ammo[1] = c.ammo;
        game.reloads_left[0] = c.reloads;
        frame(RIGHT);
        EXPECT_EQ(game.ammo[1], c.reloads_now ? 12 : c.ammo) << c.ammo << "/" << c.reloads;
        EXPECT_EQ(game.reloads_left[0], c.reloads_now ? c.reloads - 1 : c.reloads);
        EXPECT_EQ(game.reload_started_ms, c.reloads_now ? 100000 : 0);
    }
}

TEST_F(WeaponTest, BulletAndReloadInOneFrame) {
    frame(BOTH);  // weapon 1 fires from full (5) and is refilled at once
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(game.ammo[0], 6);
    EXPECT_EQ(game.reload_started_ms, 100000);

    SetUp();
    game.weapon = 2;
    game.ammo[2] = 1;
    game.autofire_count = 6;
    frame(BOTH);  // weapon 3's last bullet, then its reload
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(game.ammo[2], 25);
    EXPECT_EQ(game.reloads_left[1], 9);
}

TEST_F(WeaponTest, WeaponThreeFiresEverySeventhCountedFrame) {
    game.weapon = 2;
    std::vector<int> firing_frames;
    for (int f = 1; f <= 21; ++f) {
        int before = shots();
        frame(LEFT);
        if (shots() > before) firing_frames.push_back(f);
    }
    EXPECT_EQ(firing_frames, (std::vector<int>{7, 14, 21}));
    EXPECT_EQ(game.ammo[2], 22);
    // Released after counted frame 24: the count stays, the next bullet
    // comes 4 held frames later.
    frame(LEFT);
    frame(LEFT);
    frame(LEFT);
    frame(NONE);
    frame(NONE);
    EXPECT_EQ(game.autofire_count, 24);
    for (int f = 1; f <= 3; ++f) frame(LEFT);
    EXPECT_EQ(shots(), 3);
    frame(LEFT);
    EXPECT_EQ(shots(), 4);
}

TEST_F(WeaponTest, WeaponThreeDoesNotCountDuringALockOut) {
    game.weapon = 2;
    game.reload_started_ms = 99500;
    for (int f = 0; f < 10; ++f) frame(LEFT);
    EXPECT_EQ(game.autofire_count, 0);
}

// Weapon 3 neither tests nor sets the latch: a latch left by another
// screen does not stop it, and switching to weapon 2 with the button still
// held fires weapon 2 in the next frame when the latch is clear.
TEST_F(WeaponTest, WeaponThreeIgnoresTheLatch) {
    game.weapon = 2;
    game.click_latch = 1;
    game.autofire_count = 6;
    frame(LEFT);
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(game.click_latch, 1);

    SetUp();
    game.weapon = 2;
    game.autofire_count = 6;
    frame(LEFT);
    EXPECT_EQ(game.click_latch, 0);
    scripted::add_wheel(-1);
    frame(LEFT);
    EXPECT_EQ(game.weapon, 1);
    frame(LEFT);
    EXPECT_EQ(shots(), 2);
    EXPECT_EQ(game.ammo[1], 11);
}

TEST_F(WeaponTest, WheelMovesTheWeaponOneStepPerFrameWithinRange) {
    struct Case {
        int weapon, steps, after;
    };
    const Case cases[] = {{0, 3, 1}, {1, 1, 2}, {2, 1, 2}, {2, -4, 1}, {0, -1, 0}, {1, 0, 1}};
    for (Case c : cases) {
        SetUp();
        game.weapon = c.weapon;
        scripted::add_wheel(c.steps);
        frame(NONE);
        EXPECT_EQ(game.weapon, c.after) << c.weapon << " " << c.steps;
        frame(NONE);  // the count was reset
        EXPECT_EQ(game.weapon, c.after);
    }
}

TEST_F(WeaponTest, WheelTurnedDuringALockOutWaitsInTheCount) {
    game.reload_started_ms = 99500;
    scripted::add_wheel(2);
    scripted::add_wheel(-1);
    frame(NONE);
    EXPECT_EQ(game.weapon, 0);
    scripted::set_clock(100500);
    frame(NONE);
    EXPECT_EQ(game.weapon, 1);
}

// The lock-out is measured across a wrap of the 31-bit clock: it still
// ends 1000 ms after the reload.
TEST_F(WeaponTest, LockOutAcrossAClockWrapLastsOneSecond) {
    scripted::set_clock(0x7FFFFFFF - 200);
    game.ammo[0] = 0;
    frame(RIGHT);
    EXPECT_EQ(game.reload_started_ms, 0x7FFFFFFF - 200);
    scripted::set_clock(798);  // 999 ms later
    frame(LEFT);
    EXPECT_EQ(shots(), 0);
    scripted::set_clock(799);  // 1000 ms later
    frame(LEFT);
    EXPECT_EQ(shots(), 1);
}

}  // namespace
