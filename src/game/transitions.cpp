// The seven scene transitions and their music cues.
//
// Each transition runs its steps in a fixed order and sets `scene` last; the
// order of the stops and starts is what the player hears, so it is kept as is.
#include "game/transitions.h"

#include "game/game_state.h"
#include "game/run_tape.h"
#include "platform/platform.h"
#include "play/stage.h"
#include "play/weapons.h"
#include "ranking/ranking_table.h"

namespace {

constexpr int CLEAR_DELAY_FRAMES = 50;  // stage clear ignores the button this long
constexpr int RESTART = 1;              // play from the beginning

void free_all_bubbles() {
    for (Bubble& bubble : game.bubbles) bubble.active = 0;
}

}  // namespace

void reset_run() {
    game.life = START_LIFE;
    game.stage = 1;
    game.score = 0;
    for (int w = 0; w < WEAPONS; ++w) game.ammo[w] = MAGAZINE_SIZE[w];
    game.stage_frames = 0;
    game.reloads_left[RELOADS_W2] = RELOADS_PER_RUN;
    game.reloads_left[RELOADS_W3] = RELOADS_PER_RUN;
}

// A sound that failed to load answers -1 and is neither stopped nor started.
void stop_if_playing(int sound) {
    if (platform::is_sound_playing(sound) == 1) platform::stop_sound(sound);
}

void start_looped(int sound) {
    if (platform::is_sound_playing(sound) == 0) platform::play_sound(sound, platform::PLAY_LOOP, RESTART);
}

void start_once(int sound) {
    if (platform::is_sound_playing(sound) == 0) platform::play_sound(sound, platform::PLAY_ONCE, RESTART);
}

// Resets the run: lives, stage, score, magazines, reloads. The weapon, the
// spawn timers, the flashes and `high_score` carry over on purpose.
void enter_title() {
    end_run_tape();  // the title again: the run is over
    game.entry_pending = 0;
    reset_run();
    free_all_bubbles();
    stop_if_playing(game.ranking_music);
    start_looped(game.title_music);
    game.scene = SCENE_TITLE;
}

// The title music goes on through the tutorial.
void enter_tutorial() {
    platform::set_system_cursor_visible(1);
    game.scene = SCENE_TUTORIAL;
}

// Frees the targets but keeps their other fields: `hit_flash` survives into
// the next stage on purpose.
void enter_stage_intro() {
    for (Target& target : game.targets) {
        target.hp = 0;
        target.grow_count = 0;
    }
    game.notice_w2 = 0;
    game.notice_w3 = 0;
    game.notice_life = 0;
    stop_if_playing(game.title_music);
    stop_if_playing(game.stage12_music);
    stop_if_playing(game.stage3_music);
    start_looped(game.start_music);
    game.scene = SCENE_STAGE_INTRO;
}

// The generator is seeded afresh before the run's start is taken, so the
// run's chance is neither known before the S key nor left to the player:
// from a run ticket of the world ranking's server when one is held.
void enter_run() {
    platform::seed_run();
    start_run_tape();
    enter_stage_intro();
}

void enter_play() {
    game.entry_pending = 1;
    stop_if_playing(game.start_music);
    if (game.stage == 1 || game.stage == 2) start_looped(game.stage12_music);
    if (game.stage == 3) start_looped(game.stage3_music);
    game.scene = SCENE_PLAY;
}

void enter_game_over() {
    platform::set_system_cursor_visible(1);
    stop_if_playing(game.stage12_music);
    stop_if_playing(game.stage3_music);
    start_once(game.game_over_sound);
    game.scene = SCENE_GAME_OVER;
}

// No sound changes: the stage's music goes on over the stage-clear screen.
void enter_stage_clear() {
    platform::set_system_cursor_visible(1);
    game.clear_delay = CLEAR_DELAY_FRAMES;
    game.scene = SCENE_STAGE_CLEAR;
}

// Reads the file again (a missing file ends the game with status 1). The
// game-over sound is not stopped: it plays on over the ranking music.
void enter_ranking() {
    game.ranking_fade = 0;
    load_ranking();
    platform::set_system_cursor_visible(1);
    free_all_bubbles();
    stop_if_playing(game.title_music);
    stop_if_playing(game.stage3_music);
    start_looped(game.ranking_music);
    game.scene = SCENE_RANKING;
}
