// Spawning enemies and medics into the target table.
#include <cstring>
#include <vector>

#include "play/targets.h"
#include "play_support.h"

namespace {

using Spawn = void (*)();

// Fills the table with live enemies so that a test can free chosen slots by setting hp to 0, the
// mark of a free slot. The tests then queue random values, call a spawn or schedule function, and
// check the table, the timer and the bounds requested. Queued values must follow the order of the
// draws: interval, kind, x, y for a scheduled enemy, and interval, direction, y for a medic. Stage
// 1 leaves out the kind draw, and a full table ends the sequence before any position is drawn.
void fill_all_slots() {
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) place_target(slot, KIND_ENEMY1, 1, 100, 100, 50);
}

TEST_F(GameTest, NewEnemyTakesLowestFreeSlotDrawingXBeforeY) {
    struct Case {
        Spawn spawn;
        int kind, hp, y_spread;
    };
    // Both coordinates are 50 plus the draw, so y_spread sets the lowest start: ENEMY1 reaches y
    // 460, ENEMY2 500 and ENEMY3 only 100.
    const Case cases[] = {
        {spawn_enemy1, KIND_ENEMY1, 3, 410},
        {spawn_enemy2, KIND_ENEMY2, 4, 450},
        {spawn_enemy3, KIND_ENEMY3, 5, 50},
    };
    for (const Case& c : cases) {
        reset_world();
        fill_all_slots();
        game.targets[0].hp = 0;
        game.targets[4].hp = 0;
        game.targets[0].grow_count = 250;  // left over from the slot's last enemy
        game.targets[0].hit_flash = 2;
        // Two very different values expose a swapped order: x must be 50 + 650 = 700 and y 50 + 7
        // = 57.
        scripted::queue_random({650, 7});
        c.spawn();
        const Target& t = game.targets[0];
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.hp, c.hp);
        EXPECT_EQ(t.x, 700);
        EXPECT_EQ(t.y, 57);
        EXPECT_EQ(t.size, 50);
        // Growth comes when the count passes 300, so a leftover 250 would make the new enemy grow
        // after 51 frames instead of 301.
        EXPECT_EQ(t.grow_count, 0);
        EXPECT_EQ(t.hit_flash, 0);
        EXPECT_EQ(game.targets[4].hp, 0);
        EXPECT_EQ(scripted::random_requests(), (std::vector<int>{650, c.y_spread}));
    }
}

// Every slot can be taken: the scan runs over all ten, the last one included.
TEST_F(GameTest, ASpawnTakesTheOnlyFreeSlotWhereverItIs) {
    for (Spawn spawn : {spawn_enemy1, spawn_enemy2, spawn_enemy3, spawn_medic}) {
        for (int free_slot : {0, 1, 8, 9}) {
            reset_world();
            fill_all_slots();
            game.targets[free_slot].hp = 0;
            // The same pair serves all four functions: x and y draws for an enemy, direction 1 and
            // y 7 for the medic.
            scripted::queue_random({1, 7});
            spawn();
            for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
                const Target& t = game.targets[slot];
                EXPECT_GT(t.hp, 0) << "free slot " << free_slot << ", slot " << slot;
                if (slot != free_slot) {
                    EXPECT_EQ(t.kind, KIND_ENEMY1) << "free slot " << free_slot << ", slot " << slot;
                    EXPECT_EQ(t.hp, 1) << "free slot " << free_slot << ", slot " << slot;
                }
            }
            EXPECT_EQ(game.targets[free_slot].size, 50) << "free slot " << free_slot;
            // -1 means the table is full, so the spawn used up the one free slot.
            EXPECT_EQ(lowest_free_target(), -1) << "free slot " << free_slot;
        }
    }
}

TEST_F(GameTest, SpawnWithNoFreeSlotChangesNothingAndDrawsNothing) {
    for (Spawn spawn : {spawn_enemy1, spawn_enemy2, spawn_enemy3, spawn_medic}) {
        reset_world();
        fill_all_slots();
        GameState before = game;
        spawn();
        EXPECT_EQ(0, std::memcmp(&before.targets, &game.targets, sizeof game.targets));
        // The search for a slot comes before the draws; drawing first would use up random values
        // for a spawn that never happens.
        EXPECT_TRUE(scripted::random_requests().empty());
    }
}

TEST_F(GameTest, MedicEntersAtTheFieldEdgeFacingItsWay) {
    struct Case {
        int direction, kind, x;
    };
    // Direction 0 starts at x 0 and walks right; direction 1 starts at 750, where the 50 wide
    // square ends at the field's edge, 800.
    for (Case c : {Case{0, KIND_MEDIC_RIGHT, 0}, Case{1, KIND_MEDIC_LEFT, 750}}) {
        reset_world();
        // A freed slot with another kind, place and size, so the checks below show which fields a
        // medic overwrites.
        place_target(0, KIND_ENEMY2, 0, 300, 300, 90);
        game.targets[0].grow_count = 123;
        scripted::queue_random({c.direction, 550});
        spawn_medic();
        const Target& t = game.targets[0];
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.hp, 1);
        EXPECT_EQ(t.x, c.x);
        // A medic's y is the draw itself, without the 50 that is added for enemies.
        EXPECT_EQ(t.y, 550);
        EXPECT_EQ(t.size, 50);
        EXPECT_EQ(t.grow_count, 123);  // medics never read it
        EXPECT_EQ(scripted::random_requests(), (std::vector<int>{1, 550}));
    }
}

// The schedule rearms before it spawns, so a full table still gets a fresh
// interval; the kind draw comes only in stages 2 and 3.
TEST_F(GameTest, EnemyScheduleRearmsForItsStageEvenWhenTheTableIsFull) {
    struct Case {
        int stage;
        std::vector<int> queued;
        int timer;
        std::vector<int> requests;
    };
    // The timer is a base plus the draw: 80 + 60 = 140 in stage 1, 50 + 0 in stage 2 and 10 + 50 =
    // 60 in stage 3. The kind is drawn even though the table is full, but x and y are not.
    const Case cases[] = {
        {1, {60}, 140, {60}},
        {2, {0, 50}, 50, {30, 100}},
        {3, {50, 4}, 60, {50, 9}},
    };
    for (const Case& c : cases) {
        reset_world();
        fill_all_slots();
        game.stage = c.stage;
        for (int v : c.queued) scripted::queue_random(v);
        schedule_enemy();
        EXPECT_EQ(game.enemy_timer, c.timer) << "stage " << c.stage;
        EXPECT_EQ(scripted::random_requests(), c.requests) << "stage " << c.stage;
    }
}

TEST_F(GameTest, EnemyKindDrawOfStagesTwoAndThree) {
    struct Case {
        int stage, k, kind, y_spread;
    };
    const Case cases[] = {
        {2, 0, KIND_ENEMY1, 410}, {2, 3, KIND_ENEMY1, 410},   {2, 99, KIND_ENEMY1, 410}, {2, 1, KIND_ENEMY2, 450},
        {2, 2, KIND_ENEMY2, 450}, {2, 100, KIND_ENEMY2, 450}, {3, 5, KIND_ENEMY1, 410},  {3, 0, KIND_ENEMY3, 50},
        {3, 8, KIND_ENEMY3, 50},  {3, 1, KIND_ENEMY2, 450},   {3, 9, KIND_ENEMY2, 450},
    };
    // Both tables are indexed by the stage number itself, so entry 0 only holds the place.
    const int kind_n[] = {0, 0, 100, 9};
    const int timer_n[] = {0, 60, 30, 50};
    for (const Case& c : cases) {
        reset_world();
        game.stage = c.stage;
        // The kind value k must come second, after the interval draw; the last two zeros are x and
        // y.
        scripted::queue_random({0, c.k, 0, 0});
        schedule_enemy();
        EXPECT_EQ(game.targets[0].kind, c.kind) << "stage " << c.stage << " k " << c.k;
        EXPECT_EQ(scripted::random_requests(), (std::vector<int>{timer_n[c.stage], kind_n[c.stage], 650, c.y_spread}));
    }
}

TEST_F(GameTest, StageOneSpawnsEnemy1WithoutAKindDraw) {
    game.stage = 1;
    // A stray kind draw would swallow the 10 meant for x, and the position checks below would
    // fail.
    scripted::queue_random({0, 10, 20});
    schedule_enemy();
    EXPECT_EQ(game.enemy_timer, 80);
    EXPECT_EQ(game.targets[0].kind, KIND_ENEMY1);
    EXPECT_EQ(game.targets[0].x, 60);
    EXPECT_EQ(game.targets[0].y, 70);
    EXPECT_EQ(scripted::random_requests(), (std::vector<int>{60, 650, 410}));
}

TEST_F(GameTest, MedicScheduleRearmsForItsStageThenSpawns) {
    struct Case {
        int stage, spread;
    };
    for (Case c : {Case{1, 300}, Case{2, 250}, Case{3, 220}}) {
        reset_world();
        game.stage = c.stage;
        // Queues the largest interval draw, so the timer gets its longest value for the stage:
        // 1600 + 300 = 1900 in stage 1.
        scripted::queue_random({c.spread, 1, 0});
        schedule_medic();
        EXPECT_EQ(game.medic_timer, 1600 + c.spread);
        EXPECT_EQ(game.targets[0].kind, KIND_MEDIC_LEFT);
        EXPECT_EQ(scripted::random_requests(), (std::vector<int>{c.spread, 1, 550}));
    }
    // With no free slot the timer is still rearmed.
    reset_world();
    fill_all_slots();
    game.stage = 1;
    scripted::queue_random(0);
    schedule_medic();
    EXPECT_EQ(game.medic_timer, 1600);
    // Only the interval is drawn; with no slot to fill, direction and y are never asked for.
    EXPECT_EQ(scripted::random_requests(), (std::vector<int>{300}));
}

}  // namespace
