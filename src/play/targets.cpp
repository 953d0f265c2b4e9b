// Spawning into the target table: enemies and medics, each on its own
// countdown timer, with intervals and an enemy mix that depend on the stage.
#include "play/targets.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace {

constexpr int SPAWN_SIZE = 50;        // side of every new target's square, pixels
constexpr int ENEMY_MIN_XY = 50;      // enemies keep 50 px from the field's top-left edges
constexpr int ENEMY_X_SPREAD = 650;   // x = 50 + R(650): 50..700
constexpr int ENEMY1_Y_SPREAD = 410;  // y = 50 + R(410): 50..460
constexpr int ENEMY2_Y_SPREAD = 450;  // y = 50 + R(450): 50..500
constexpr int ENEMY3_Y_SPREAD = 50;   // y = 50 + R(50): 50..100, high in the field
constexpr int ENEMY1_HP = 3;
constexpr int ENEMY2_HP = 4;
constexpr int ENEMY3_HP = 5;
constexpr int MEDIC_HP = 1;
constexpr int MEDIC_RIGHT_START_X = 0;   // enters at the field's left edge, walks right
constexpr int MEDIC_LEFT_START_X = 750;  // enters at the 800 px field's right edge, walks left
constexpr int MEDIC_Y_SPREAD = 550;      // y = R(550): 0..550

// Enemy intervals, frames: base + R(spread), by stage 1..3.
constexpr int ENEMY_INTERVAL_BASE[3] = {80, 50, 10};
constexpr int ENEMY_INTERVAL_SPREAD[3] = {60, 30, 50};
// Medic intervals, frames: base + R(spread), by stage 1..3.
constexpr int MEDIC_INTERVAL_BASE = 1600;
constexpr int MEDIC_INTERVAL_SPREAD[3] = {300, 250, 220};

constexpr int STAGE2_KIND_DRAW = 100;  // k = R(100): multiple of 3 gives enemy 1, else enemy 2
constexpr int STAGE3_KIND_DRAW = 9;    // k = R(9): even gives enemy 3, 5 enemy 1, else enemy 2

// Fills the lowest free slot with a new enemy: x is drawn before y, and
// nothing is drawn when no slot is free.
void spawn_enemy(int kind, int hp, int y_spread) {
    int slot = lowest_free_target();
    if (slot < 0) return;
    int x = ENEMY_MIN_XY + platform::random_int(ENEMY_X_SPREAD);
    int y = ENEMY_MIN_XY + platform::random_int(y_spread);
    place_target(slot, kind, hp, x, y, SPAWN_SIZE);
    game.targets[slot].grow_count = 0;
}

bool stage_is_known() { return game.stage >= 1 && game.stage <= 3; }

}  // namespace

int lowest_free_target() {
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        if (game.targets[slot].hp == 0) return slot;
    }
    return -1;
}

void place_target(int slot, int kind, int hp, int x, int y, int size) {
    Target& t = game.targets[slot];
    t.kind = kind;
    t.hp = hp;
    t.x = x;
    t.y = y;
    t.size = size;
    t.hit_flash = 0;
}

void spawn_enemy1() { spawn_enemy(KIND_ENEMY1, ENEMY1_HP, ENEMY1_Y_SPREAD); }
void spawn_enemy2() { spawn_enemy(KIND_ENEMY2, ENEMY2_HP, ENEMY2_Y_SPREAD); }
void spawn_enemy3() { spawn_enemy(KIND_ENEMY3, ENEMY3_HP, ENEMY3_Y_SPREAD); }

void spawn_medic() {
    int slot = lowest_free_target();
    if (slot < 0) return;
    int direction = platform::random_int(1);
    int y = platform::random_int(MEDIC_Y_SPREAD);
    if (direction == 0)
        place_target(slot, KIND_MEDIC_RIGHT, MEDIC_HP, MEDIC_RIGHT_START_X, y, SPAWN_SIZE);
    else
        place_target(slot, KIND_MEDIC_LEFT, MEDIC_HP, MEDIC_LEFT_START_X, y, SPAWN_SIZE);
}

void schedule_enemy() {
    // The stage is always 1 to 3 in play; any other value spawns nothing.
    if (!stage_is_known()) return;
    int s = game.stage - 1;
    // Rearm first, so a spawn that finds no free slot still waits a full interval.
    game.enemy_timer = ENEMY_INTERVAL_BASE[s] + platform::random_int(ENEMY_INTERVAL_SPREAD[s]);
    if (game.stage == 1) {
        spawn_enemy1();
    } else if (game.stage == 2) {
        int k = platform::random_int(STAGE2_KIND_DRAW);
        if (k % 3 == 0) {
            spawn_enemy1();
        } else {
            spawn_enemy2();
        }
    } else {
        int k = platform::random_int(STAGE3_KIND_DRAW);
        if (k % 2 == 0) {
            spawn_enemy3();
        } else if (k == 5) {
            spawn_enemy1();
        } else {
            spawn_enemy2();
        }
    }
}

void schedule_medic() {
    if (!stage_is_known()) return;
    game.medic_timer = MEDIC_INTERVAL_BASE + platform::random_int(MEDIC_INTERVAL_SPREAD[game.stage - 1]);
    spawn_medic();
}
