// Shot resolution at the mouse point: rewards of crates and medics, score
// and kill bonuses of enemies, and the crate a kill may leave behind.
#include "play/shots.h"

#include "game/game_state.h"
#include "platform/platform.h"
#include "play/targets.h"
#include "play/weapons.h"

namespace {

constexpr int NOTICE_FRAMES = 100;   // frames a "+1" notice shows
constexpr int HIT_FLASH_FRAMES = 3;  // frames of the red box over a hit target
constexpr int CRATE_HP = 1;
constexpr int CRATE_SIZE = 50;       // a crate's square, pixels, whatever the enemy's size
constexpr int CRATE_ROLL = 10;       // R(10) on a kill: even rolls for weapon 2, odd for weapon 3
constexpr int CRATE_DROP_ROLL = 10;  // R(10) of the drop itself: only 10 leaves the crate
constexpr int BIG_KILL_SIZE = 90;    // shot down at this size: bonus 500
constexpr int BIG_KILL_BONUS = 500;
constexpr int MID_KILL_SIZE = 70;  // shot down at this size: bonus 300
constexpr int MID_KILL_BONUS = 300;

// Score for one hit; crates and medics score nothing.
int score_per_hit(int kind) {
    switch (kind) {
    case KIND_ENEMY1: return 100;
    case KIND_ENEMY2: return 200;
    case KIND_ENEMY3: return 300;
    default: return 0;
    }
}

// Kill bonus by the size at the moment of the kill: only the exact sizes
// of an enemy's second and third growth steps earn one.
int kill_bonus(int size) {
    if (size == BIG_KILL_SIZE) return BIG_KILL_BONUS;
    if (size == MID_KILL_SIZE) return MID_KILL_BONUS;
    return 0;
}

bool square_holds(const Target& t, int mouse_x, int mouse_y) {
    return t.x <= mouse_x && mouse_x <= t.x + t.size && t.y <= mouse_y && mouse_y <= t.y + t.size;
}

// The reward a crate or medic gives as it is shot; enemies give none here.
void give_reward(int kind) {
    if (kind == KIND_CRATE_W2) {
        game.reloads_left[RELOADS_W2] += 1;
        game.notice_w2 = NOTICE_FRAMES;
    } else if (kind == KIND_CRATE_W3) {
        game.reloads_left[RELOADS_W3] += 1;
        game.notice_w3 = NOTICE_FRAMES;
    } else if (kind == KIND_MEDIC_RIGHT || kind == KIND_MEDIC_LEFT) {
        game.life += 1;
        game.notice_life = NOTICE_FRAMES;
    }
}

// One crate roll at the place of the enemy just shot down in `slot`. The
// lowest free slot is `slot` itself or a lower one, since the kill freed it.
void drop_crate(int slot, int kind) {
    int roll = platform::random_int(CRATE_DROP_ROLL);
    if (roll != CRATE_DROP_ROLL) return;
    int free_slot = lowest_free_target();
    if (free_slot < 0) return;  // cannot happen after a kill; kept safe for any caller
    place_target(free_slot, kind, CRATE_HP, game.targets[slot].x, game.targets[slot].y, CRATE_SIZE);
}

}  // namespace

void fire_shot() {
    int mouse_x = 0;
    int mouse_y = 0;
    platform::mouse_position(&mouse_x, &mouse_y);
    // Every live target under the point is hit once, lower slots first. A
    // crate dropped by a kill lands at or below the killed slot, so this
    // shot never reaches it.
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        const Target& t = game.targets[slot];
        if (t.hp <= 0 || !square_holds(t, mouse_x, mouse_y)) continue;
        give_reward(t.kind);
        damage_target(slot);
    }
}

void damage_target(int slot) {
    Target& t = game.targets[slot];
    t.hp -= 1;
    game.score += score_per_hit(t.kind);
    if (t.hp == 0) game.score += kill_bonus(t.size);
    if (t.hp == 0 && is_enemy(t.kind)) {
        int roll = platform::random_int(CRATE_ROLL);
        if (roll % 2 == 0) {
            drop_crate_w2(slot);
        } else {
            drop_crate_w3(slot);
        }
    }
    // Set after the drop: a crate that took this very slot carries the red box.
    game.targets[slot].hit_flash = HIT_FLASH_FRAMES;
}

void drop_crate_w2(int slot) { drop_crate(slot, KIND_CRATE_W2); }
void drop_crate_w3(int slot) { drop_crate(slot, KIND_CRATE_W3); }
