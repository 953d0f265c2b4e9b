// The three weapons: the left button fires, the right button reloads, the
// wheel changes weapons, and every reload starts one shared lock-out.
#include "play/weapons.h"

#include "game/game_state.h"
#include "platform/platform.h"
#include "play/shots.h"

namespace {

constexpr int WEAPON1 = 0;  // index into ammo, and the value of `weapon`
constexpr int WEAPON2 = 1;
constexpr int WEAPON3 = 2;
bool left_down() { return platform::mouse_button_down(platform::MOUSE_LEFT); }
bool right_down() { return platform::mouse_button_down(platform::MOUSE_RIGHT); }

// The lock-out is over once RELOAD_LOCKOUT_MS have passed since the last
// reload. The clock is read afresh at every test; the difference is taken
// modulo the 31-bit clock, so a wrap of the clock never lengthens it.
bool lockout_over() {
    return platform::clock_elapsed_ms(platform::clock_ms(), game.reload_started_ms) >= RELOAD_LOCKOUT_MS;
}

void start_lockout() { game.reload_started_ms = platform::clock_ms(); }

// One bullet from the magazine of weapon `w`, heard and resolved at the mouse.
void fire_bullet(int w) {
    game.ammo[w] -= 1;
    platform::play_sound(game.shot_sound, platform::PLAY_ONCE, 1);
    fire_shot();
}

// Weapons 1 and 2 fire once per press: the latch set by a bullet holds them
// until the left button is seen up.
void fire_single(int w) {
    if (left_down() && !game.click_latch && game.ammo[w] > 0 && lockout_over() && game.weapon == w) {
        game.click_latch = 1;
        fire_bullet(w);
    }
}

void release_latch() {
    if (!left_down() && game.click_latch) game.click_latch = 0;
}

// Weapons 2 and 3 reload only when empty, whatever weapon is in the hand and
// whether or not a lock-out runs; each reload spends one of their count.
void reload_counted(int w, int count) {
    if (game.reloads_left[count] > 0 && game.ammo[w] == 0 && right_down()) {
        game.reloads_left[count] -= 1;
        game.ammo[w] = MAGAZINE_SIZE[w];
        start_lockout();
    }
}

}  // namespace

void update_weapons() {
    // The wheel is read (and reset) only when no lock-out runs, so turns
    // made meanwhile wait in the count.
    int wheel_step = 0;
    if (lockout_over()) wheel_step = platform::wheel_rotation(1);

    // Weapon 1 fires, then the latch is released if the button is up.
    fire_single(WEAPON1);
    release_latch();

    // Weapon 1 reloads whenever it is in the hand and not full: no count,
    // no look at the lock-out.
    if (right_down() && game.ammo[WEAPON1] != MAGAZINE_SIZE[WEAPON1] && game.weapon == WEAPON1) {
        game.ammo[WEAPON1] = MAGAZINE_SIZE[WEAPON1];
        start_lockout();
    }

    // Weapon 2 fires, then the latch is released again.
    fire_single(WEAPON2);
    release_latch();

    // Weapon 3 fires on every AUTOFIRE_PERIOD-th counted frame while held;
    // it neither tests nor sets the latch. The count is never reset.
    if (left_down() && game.ammo[WEAPON3] > 0 && lockout_over() && game.weapon == WEAPON3) {
        game.autofire_count += 1;
        if (game.autofire_count % AUTOFIRE_PERIOD == 0) fire_bullet(WEAPON3);
    }

    // The latch is released once more.
    release_latch();

    // The wheel changes the weapon by at most one step per frame, whatever
    // the count held; the weapon changes after this frame's shots.
    if (wheel_step > 0) {
        game.weapon += 1;
        if (game.weapon > WEAPON3) game.weapon = WEAPON3;
    } else if (wheel_step < 0) {
        game.weapon -= 1;
        if (game.weapon < WEAPON1) game.weapon = WEAPON1;
    }

    // Empty weapons 2 and 3 reload, after the weapon change.
    reload_counted(WEAPON2, RELOADS_W2);
    reload_counted(WEAPON3, RELOADS_W3);
}
