// Shots at the mouse point: which squares they hit, score, rewards, drops.
#include <vector>

#include "play/shots.h"
#include "play_support.h"

namespace {

// Places targets straight into the global table, puts the mouse on a chosen point and fires, then
// reads back hp, score, rewards and the hit flash. Some tests call damage_target on a slot
// directly, which leaves the mouse out of it. Rolls are scripted: values queued before the call
// are handed out in order, and random_requests lists the bound asked for in each draw. Cases that
// share a test reset the world first, so score and slots do not carry over.
TEST_F(GameTest, ShotHitsSquareWithBothBoundsInclusive) {
    struct Case {
        int mouse_x, mouse_y;
        bool hit;
    };
    const Case cases[] = {
        {100, 100, true},  {150, 150, true},  {150, 100, true}, {100, 150, true},
        {151, 150, false}, {150, 151, false}, {99, 120, false}, {120, 99, false},
    };
    for (Case c : cases) {
        reset_world();
        place_target(3, KIND_ENEMY1, 2, 100, 100, 50);
        scripted::set_mouse(c.mouse_x, c.mouse_y);
        fire_shot();
        EXPECT_EQ(game.targets[3].hp, c.hit ? 1 : 2) << c.mouse_x << "," << c.mouse_y;
        EXPECT_EQ(game.score, c.hit ? 100 : 0);
        EXPECT_EQ(game.targets[3].hit_flash, c.hit ? 3 : 0);
    }
}

TEST_F(GameTest, ShotPassesOverFreeSlots) {
    // The square 0 to 100 covers the mouse point, so hp 0 is the only thing that keeps this slot
    // from being hit.
    place_target(0, KIND_ENEMY1, 0, 0, 0, 100);
    scripted::set_mouse(50, 50);
    fire_shot();
    EXPECT_EQ(game.targets[0].hp, 0);
    EXPECT_EQ(game.targets[0].hit_flash, 0);
    EXPECT_EQ(game.score, 0);
}

// One shot hits every live target under the point once, each with its
// reward, score and red box; crates and medics make no crate roll.
TEST_F(GameTest, ShotHitsEveryOverlappingTargetOnce) {
    place_target(1, KIND_MEDIC_LEFT, 1, 780, 500, 50);  // square reaches under the side panel
    place_target(2, KIND_CRATE_W2, 1, 790, 520, 50);
    place_target(5, KIND_CRATE_W3, 1, 760, 510, 50);
    place_target(7, KIND_ENEMY2, 4, 750, 500, 70);
    game.life = 2;
    game.reloads_left[0] = 0;
    game.reloads_left[1] = 3;
    // The four squares overlap only for x 790 to 810 and y 520 to 550; moving a target or this
    // point must keep it inside that patch.
    scripted::set_mouse(805, 540);
    fire_shot();
    for (int slot : {1, 2, 5}) EXPECT_EQ(game.targets[slot].hp, 0) << slot;
    EXPECT_EQ(game.targets[7].hp, 3);
    for (int slot : {1, 2, 5, 7}) EXPECT_EQ(game.targets[slot].hit_flash, 3) << slot;
    EXPECT_EQ(game.life, 3);
    EXPECT_EQ(game.reloads_left[0], 1);
    EXPECT_EQ(game.reloads_left[1], 4);
    EXPECT_EQ(game.notice_life, 100);
    EXPECT_EQ(game.notice_w2, 100);
    EXPECT_EQ(game.notice_w3, 100);
    // Only the ENEMY2 hit scores; the medic and the crates pay in life and reloads instead.
    EXPECT_EQ(game.score, 200);
    EXPECT_TRUE(scripted::random_requests().empty());
}

TEST_F(GameTest, HitScoresByKindAndKillBonusBySize) {
    struct Case {
        int kind, hp, size, score;
        bool rolls;
    };
    // A hit gives 100, 200 or 300 for ENEMY1, 2 or 3, and a kill adds 300 at size 70 or 500 at
    // size 90. So ENEMY2 killed at 90 gives 200 + 500 = 700.
    const Case cases[] = {
        {KIND_ENEMY1, 2, 90, 100, false},  // no kill, no bonus
        {KIND_ENEMY1, 1, 50, 100, true},
        {KIND_ENEMY1, 1, 70, 400, true},
        {KIND_ENEMY2, 1, 90, 700, true},
        {KIND_ENEMY3, 1, 90, 800, true},
        {KIND_ENEMY3, 1, 80, 300, true},  // only the exact sizes 70 and 90 earn a
                                          // bonus
        {KIND_MEDIC_RIGHT, 1, 50, 0, false},
    };
    for (Case c : cases) {
        reset_world();
        game.score = 1000;
        place_target(4, c.kind, c.hp, 0, 0, c.size);
        // A kill draws twice, crate kind and then drop; the second 0 leaves no crate.
        if (c.rolls) scripted::queue_random({0, 0});
        damage_target(4);
        EXPECT_EQ(game.score, 1000 + c.score) << "kind " << c.kind << " size " << c.size;
        EXPECT_EQ(game.targets[4].hp, c.hp - 1);
        const std::vector<int> rolls = c.rolls ? std::vector<int>{10, 10} : std::vector<int>{};
        EXPECT_EQ(scripted::random_requests(), rolls);
    }
}

// The kill's roll picks the crate kind (even: weapon 2); the drop's own roll
// leaves it only on 10.
TEST_F(GameTest, KillDropsCrateIntoItsOwnSlotWhichCarriesTheRedBox) {
    // Slots 0 and 1 stay occupied, so the slot freed by the kill is the lowest free one and takes
    // the crate.
    place_target(0, KIND_ENEMY1, 2, 10, 10, 50);
    place_target(1, KIND_ENEMY1, 2, 10, 10, 50);
    place_target(2, KIND_ENEMY3, 1, 300, 200, 90);
    game.targets[2].grow_count = 77;
    // The crate will cover 300 to 350 by 200 to 250, so this point is on its inclusive corner; a
    // second hit by the same shot would show as hp 0.
    scripted::set_mouse(350, 250);
    scripted::queue_random({4, 10});
    fire_shot();
    const Target& crate = game.targets[2];
    EXPECT_EQ(crate.kind, KIND_CRATE_W2);
    EXPECT_EQ(crate.hp, 1);  // the same shot does not reach it
    EXPECT_EQ(crate.x, 300);
    EXPECT_EQ(crate.y, 200);
    EXPECT_EQ(crate.size, 50);
    EXPECT_EQ(crate.grow_count, 77);
    EXPECT_EQ(crate.hit_flash, 3);
    EXPECT_EQ(game.score, 800);
    EXPECT_EQ(game.reloads_left[0], 0);
}

TEST_F(GameTest, KillDropsCrateIntoALowerFreeSlotAndKeepsItsOwnBox) {
    place_target(0, KIND_ENEMY2, 0, 600, 400, 70);  // freed earlier; fields left over
    game.targets[0].hit_flash = 1;
    place_target(3, KIND_ENEMY1, 1, 200, 100, 90);
    // On the enemy's bottom edge, 100 + 90 = 190, but below the crate, which ends at y 150.
    scripted::set_mouse(200, 190);
    scripted::queue_random({7, 10});
    fire_shot();
    const Target& crate = game.targets[0];
    EXPECT_EQ(crate.kind, KIND_CRATE_W3);
    EXPECT_EQ(crate.hp, 1);
    EXPECT_EQ(crate.x, 200);
    EXPECT_EQ(crate.y, 100);
    EXPECT_EQ(crate.size, 50);
    // The leftover flash of 1 must not pass to the crate, or a red box would show around something
    // that was not hit.
    EXPECT_EQ(crate.hit_flash, 0);
    const Target& killed = game.targets[3];
    EXPECT_EQ(killed.hp, 0);
    // The freed slot keeps its place and size because its red box is still drawn from them.
    EXPECT_EQ(killed.x, 200);
    EXPECT_EQ(killed.size, 90);
    EXPECT_EQ(killed.hit_flash, 3);
}

TEST_F(GameTest, DropRollBelowTenLeavesNoCrate) {
    for (int roll : {0, 9}) {
        reset_world();
        place_target(6, KIND_ENEMY1, 1, 0, 0, 50);
        // The first value tries both crate kinds: 0 is even, and 9 % 2 = 1 is odd.
        scripted::queue_random({roll % 2, roll});
        damage_target(6);
        // Checks the whole table, since a crate would land in slot 0, the lowest free one, and not
        // in slot 6.
        for (const Target& t : game.targets) EXPECT_EQ(t.hp, 0) << "roll " << roll;
    }
}

}  // namespace
