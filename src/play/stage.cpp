// The stage frame. Its steps run in a fixed order: later draws cover
// earlier ones, and every step sees the state the steps before it left.
#include "play/stage.h"

#include "game/game_state.h"
#include "game/screen_text.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "play/hud.h"
#include "play/targets.h"
#include "play/weapons.h"

namespace {

constexpr int MEDIC_STEP = 2;            // pixels a medic walks per play frame
constexpr int MEDIC_RIGHT_EXIT_X = 800;  // a right-walking medic leaves at x 800 or more
constexpr int MEDIC_LEFT_EXIT_X = -50;   // a left-walking medic leaves at x -50 or less
constexpr int GROW_PERIOD = 300;         // an enemy grows when grow_count passes this, frames
constexpr int GROW_STEP = 20;            // pixels added to the side at each growth
constexpr int ATTACK_SIZE = 100;         // an enemy larger than this attacks
constexpr int DAMAGE_FLASH_FRAMES = 3;   // frames of the red full-field flash

// Spawn timers subtract first and act only on reaching exactly 0.
void count_spawn_timers() {
    game.enemy_timer -= 1;
    if (game.enemy_timer == 0) schedule_enemy();
    game.medic_timer -= 1;
    if (game.medic_timer == 0) schedule_medic();
}

// Counts every slot's hit flash down (free slots too), walks the medics and
// draws every live target, slot 0 first, so higher slots cover lower ones.
void update_and_draw_targets() {
    for (Target& t : game.targets) {
        if (t.hit_flash > 0) t.hit_flash -= 1;
        if (t.hp < 1) continue;
        if (t.kind == KIND_MEDIC_RIGHT) {
            t.x += MEDIC_STEP;
            if (t.x >= MEDIC_RIGHT_EXIT_X) t.hp = 0;
        } else if (t.kind == KIND_MEDIC_LEFT) {
            t.x -= MEDIC_STEP;
            if (t.x <= MEDIC_LEFT_EXIT_X) t.hp = 0;
        }
        // A medic that has just walked out is still drawn this once.
        platform::draw_image_stretched(t.x, t.y, t.x + t.size, t.y + t.size, game.images[t.kind], 1);
    }
}

// The "+1" notices count down only while above 0, and show in the frame
// that takes them down.
void count_and_draw_notices() {
    if (game.notice_w2 > 0) {
        game.notice_w2 -= 1;
        draw_notice_w2();
    }
    if (game.notice_w3 > 0) {
        game.notice_w3 -= 1;
        draw_notice_w3();
    }
    if (game.notice_life > 0) {
        game.notice_life -= 1;
        draw_notice_life();
    }
}

}  // namespace

void play_frame() {
    platform::draw_image(0, 0, game.bg_image, 0);
    count_spawn_timers();
    update_and_draw_targets();
    if (game.damage_flash > 0) game.damage_flash -= 1;
    draw_cursor();
    draw_side_panel();
    // Shots meet the targets at the places and sizes just drawn.
    update_weapons();
    draw_weapon_bar();  // leaves the font size at 28 for the stage clock
    grow_enemies();
    run_stage_clock();
    // Hit boxes set by this frame's shots show in this same frame.
    draw_flashes();
    count_and_draw_notices();
}

void grow_enemies() {
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        Target& t = game.targets[slot];
        if (!is_enemy(t.kind)) continue;
        if (t.hp > 0) t.grow_count += 1;
        // Grows by 10 pixels on every side around the same centre.
        if (t.grow_count > GROW_PERIOD) {
            t.size += GROW_STEP;
            t.grow_count = 0;
            t.x -= GROW_STEP / 2;
            t.y -= GROW_STEP / 2;
        }
        if (t.size > ATTACK_SIZE && t.hp > 0) {
            t.hp = 0;
            hurt_player();
        }
    }
}

void hurt_player() {
    game.life -= 1;
    platform::play_sound(game.damage_sound, platform::PLAY_ONCE, 1);
    game.damage_flash = DAMAGE_FLASH_FRAMES;
    // Only the hit that leaves exactly 0 ends the run: further hits in the
    // same frame (or after a stage clear won the race) go below 0 silently.
    if (game.life == 0) enter_game_over();
}

void run_stage_clock() {
    game.stage_frames += 1;
    // No font size of its own: the weapon bar left 28 in force.
    platform::draw_text(800, 0, "残り時間", platform::colour(255, 0, 100), 0);
    platform::draw_format_text(800, 50, platform::colour(255, 62, 0), "%d",
                               STAGE_SECONDS - game.stage_frames / platform::FRAMES_PER_SECOND);
    platform::draw_text(800, 100, "ステージ", platform::colour(255, 150, 0), 0);
    platform::draw_format_text(800, 150, platform::colour(255, 62, 0), "%d", game.stage);
    if (game.stage_frames >= STAGE_FRAMES && game.stage >= 1 && game.stage <= 3) enter_stage_clear();
}
