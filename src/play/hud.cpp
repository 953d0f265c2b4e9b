// The stage display. Coordinates stay beside their draws, in draw order, so
// the layout can be checked line by line.
#include "play/hud.h"

#include "game/game_state.h"
#include "platform/platform.h"
#include "play/weapons.h"

namespace {

constexpr int FLASH_OPACITY = 128;  // red boxes and the damage flash, 0..255

// The three weapon boxes, left and right edges (right exclusive). Box 3 is
// 4 pixels narrower than the others.
constexpr int BOX_LEFT[3] = {0, 265, 530};
constexpr int BOX_RIGHT[3] = {264, 529, 790};
constexpr int BOX_TOP = 550;
constexpr int BOX_BOTTOM = 639;  // reaches past the screen's bottom; rows 550..599 show
// The lock-out bar grows by box 1's width over the lock-out, at the same
// speed in every box.
constexpr int LOCKOUT_BAR_PIXELS = BOX_RIGHT[0] - BOX_LEFT[0];

platform::Colour white() { return platform::colour(255, 255, 255); }
platform::Colour black() { return platform::colour(0, 0, 0); }
platform::Colour yellow() { return platform::colour(255, 255, 0); }
platform::Colour red() { return platform::colour(255, 0, 0); }

// A translucent red rectangle; the blend mode is back to none afterwards.
void draw_red_wash(int x1, int y1, int x2, int y2) {
    platform::set_blend_mode(platform::BLEND_ALPHA, FLASH_OPACITY);
    platform::draw_rect(x1, y1, x2, y2, red(), 1);
    platform::set_blend_mode(platform::BLEND_NONE, 255);
}

void draw_notice(int x, int y, int size) {
    platform::set_font_size(size);
    platform::draw_text(x, y, "+1", red(), 0);
}

}  // namespace

void draw_side_panel() {
    platform::draw_rect(800, 0, 950, 600, white(), 1);
    platform::set_font_size(30);
    platform::draw_text(805, 208, "スコア", black(), 0);
    platform::set_font_size(23);
    platform::draw_format_text(810, 250, black(), "%07d", game.score);
    platform::set_font_size(27);
    platform::draw_text(805, 300, "ハイスコア", black(), 0);
    platform::set_font_size(23);
    platform::draw_format_text(810, 335, black(), "%07d", game.high_score);
    platform::set_font_size(30);
    platform::draw_text(805, 400, "ライフ", black(), 0);
    platform::set_font_size(23);
    platform::draw_format_text(850, 440, black(), "%d", game.life);
}

void draw_weapon_bar() {
    for (int box = 0; box < WEAPONS; ++box) {
        platform::draw_rect(BOX_LEFT[box], BOX_TOP, BOX_RIGHT[box], BOX_BOTTOM, white(), 1);
    }

    // The selected weapon's box turns yellow, growing from its left edge
    // while a lock-out runs, whichever weapon's reload started it. The
    // growth rate is the same for every box, so box 3's bar passes its right
    // edge by up to 3 pixels at the end of a lock-out.
    if (game.weapon >= 0 && game.weapon < WEAPONS) {
        int left = BOX_LEFT[game.weapon];
        int elapsed = platform::clock_elapsed_ms(platform::clock_ms(), game.reload_started_ms);
        int right = elapsed >= RELOAD_LOCKOUT_MS ? BOX_RIGHT[game.weapon]
                                                 : left + elapsed * LOCKOUT_BAR_PIXELS / RELOAD_LOCKOUT_MS;
        platform::draw_rect(left, BOX_TOP, right, BOX_BOTTOM, yellow(), 1);
    }

    // Left at 28 for the stage clock, which draws after this.
    platform::set_font_size(28);
    platform::draw_format_text(30, 560, black(), "武器1×∞ 弾:%d", game.ammo[0]);
    platform::draw_format_text(295, 560, black(), "武器2×%d 弾:%d", game.reloads_left[0], game.ammo[1]);
    platform::draw_format_text(560, 560, black(), "武器3×%d 弾:%d", game.reloads_left[1], game.ammo[2]);
}

void draw_flashes() {
    // Every slot with a running flash, free or live: a target just shot
    // down keeps its red box at its last place.
    for (const Target& t : game.targets) {
        if (t.hit_flash != 0) draw_red_wash(t.x, t.y, t.x + t.size, t.y + t.size);
    }
    if (game.damage_flash != 0) draw_red_wash(0, 0, 800, 600);
}

void draw_notice_w2() { draw_notice(385, 500, 50); }
void draw_notice_w3() { draw_notice(650, 500, 50); }
void draw_notice_life() { draw_notice(835, 470, 40); }
