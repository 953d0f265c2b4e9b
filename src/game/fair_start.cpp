// A fair start (see fair_start.h). Every bound is written here, once, beside
// the rule that makes it. Values the run's start sets must have that value;
// values that carry over from earlier runs must lie where the rules can
// leave them.
#include "game/fair_start.h"

#include <algorithm>

#include "play/stage.h"
#include "play/weapons.h"
#include "ranking/ranking_table.h"

namespace {

// ---------------------------------------------------------------- bounds
// Set by enter_title (reset_run) and untouched by the title and tutorial:
// START_LIFE lives, stage 1, score 0, full magazines, RELOADS_PER_RUN
// reloads, the stage clock at 0, no entry pending (stage.h, weapons.h).
// The S key is read only on the tutorial screen.
// Spawn timers count down to exactly 0 and are rearmed at once, so between
// frames they lie from 1 to their longest interval: the first values of
// start-up (enemy 100 + R(100), medic 500 + R(500)) or a stage's rearm
// (enemy at most 80 + R(60), medic at most 1600 + R(300)) (targets.cpp).
constexpr int ENEMY_TIMER_MAX = 200;
constexpr int MEDIC_TIMER_MAX = 1900;
// A hit sets the red box of a target to 3 and the damage flash to 3, counted
// down only in play frames (shots.cpp, stage.cpp).
constexpr int FLASH_MAX = 3;
// A reward's "+1" notice is set to 100 frames (shots.cpp).
constexpr int NOTICE_MAX = 100;
// The stage-clear screen waits 50 frames (transitions.cpp).
constexpr int CLEAR_DELAY_MAX = 50;
// An enemy grows when its count passes 300, which sets the count to 0
// (stage.cpp); medics and crates keep the count of the enemy before them.
constexpr int GROW_COUNT_MAX = 300;
// Enemies start 50 wide at x 50..700, y 50..500 and grow by 20 (10 on every
// side) up to 110, where they attack (targets.cpp, stage.cpp); a crate takes
// the place of the enemy shot down; medics start at x 0 (walking right, gone
// at 800) or 750 (walking left, gone at -50), y 0..550, 50 wide.
constexpr int ENEMY_SIZES[] = {50, 70, 90, 110};
constexpr int ENEMY_MIN_XY = 20, ENEMY_MAX_X = 700, ENEMY_MAX_Y = 500;
constexpr int MEDIC_MIN_X = -50, MEDIC_MAX_X = 800, MEDIC_MAX_Y = 550;
constexpr int SMALL_SIZE = 50;
// Hit points when made: enemies 3, 4, 5; crates and medics 1 (targets.cpp).
int hp_max(int kind) {
    switch (kind) {
    case KIND_ENEMY1: return 3;
    case KIND_ENEMY2: return 4;
    case KIND_ENEMY3: return 5;
    default: return 1;
    }
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

// A slot as a stage's end, a game over or the title can leave it: never
// used (all zero), or a target at a place and size its kind can reach.
bool possible_target(const Target& t) {
    if (t.kind == 0 && t.hp == 0 && t.x == 0 && t.y == 0 && t.size == 0 && t.grow_count == 0 && t.hit_flash == 0)
        return true;
    if (!within(t.hp, 0, hp_max(t.kind)) || !within(t.hit_flash, 0, FLASH_MAX) ||
        !within(t.grow_count, 0, GROW_COUNT_MAX))
        return false;
    if (is_enemy(t.kind))
        return std::find(std::begin(ENEMY_SIZES), std::end(ENEMY_SIZES), t.size) != std::end(ENEMY_SIZES) &&
               within(t.x, ENEMY_MIN_XY, ENEMY_MAX_X) && within(t.y, ENEMY_MIN_XY, ENEMY_MAX_Y);
    if (t.kind == KIND_CRATE_W2 || t.kind == KIND_CRATE_W3)
        return t.size == SMALL_SIZE && within(t.x, ENEMY_MIN_XY, ENEMY_MAX_X) && within(t.y, ENEMY_MIN_XY, ENEMY_MAX_Y);
    return t.size == SMALL_SIZE && within(t.x, MEDIC_MIN_X, MEDIC_MAX_X) && within(t.y, 0, MEDIC_MAX_Y);
}

}  // namespace

std::string unfair_start(const GameState& s, const std::string& ranking_text) {
    if (s.scene != SCENE_TUTORIAL) return "a start away from the S key";
    if (s.stage != 1 || s.stage_frames != 0) return "a start in the middle of a run";
    if (s.life != START_LIFE) return "a start with " + std::to_string(s.life) + " lives";
    if (s.score != 0) return "a start with " + std::to_string(s.score) + " points";
    for (int w = 0; w < WEAPONS; ++w)
        if (s.ammo[w] != MAGAZINE_SIZE[w])
            return "a start with weapon " + std::to_string(w + 1) + "'s magazine not full";
    if (s.reloads_left[RELOADS_W2] != RELOADS_PER_RUN || s.reloads_left[RELOADS_W3] != RELOADS_PER_RUN)
        return "a start with other than " + std::to_string(RELOADS_PER_RUN) + " reloads";
    if (s.entry_pending != 0) return "a start with a name entry pending";
    // Carried over from the runs before.
    if (!within(s.weapon, 0, WEAPONS - 1)) return "a start with no such weapon";
    if (s.autofire_count < 0) return "a start with weapon 3's count below 0";
    if (!within(s.enemy_timer, 1, ENEMY_TIMER_MAX) || !within(s.medic_timer, 1, MEDIC_TIMER_MAX))
        return "a start with a spawn timer outside its intervals";
    if (!within(s.damage_flash, 0, FLASH_MAX)) return "a start with a damage flash too long";
    if (!within(s.notice_w2, 0, NOTICE_MAX) || !within(s.notice_w3, 0, NOTICE_MAX) ||
        !within(s.notice_life, 0, NOTICE_MAX))
        return "a start with a notice too long";
    if (!within(s.clear_delay, 0, CLEAR_DELAY_MAX)) return "a start with a stage-clear wait too long";
    if (!std::all_of(std::begin(s.targets), std::end(s.targets), possible_target))
        return "a start with a target no stage leaves";
    // The ranking is the file's as the run began, and the high score is the
    // best of it as start-up read it: never above the board's best now (a
    // later run of the session may have passed it).
    if (format_ranking(s.ranking) != ranking_text) return "a start whose ranking is not the replay's";
    int best = s.ranking[0].score;
    for (const RankingEntry& row : s.ranking) best = std::max(best, row.score);
    if (s.high_score > best) return "a start with a high score above the ranking's best";
    return std::string();
}
