// The GameState: the one global record of the game, and the shared records
// and codes that every module reads and writes directly.
#pragma once

#include <cstdint>

// ------------------------------------------------------------ scene codes
constexpr int SCENE_TITLE = 1;
constexpr int SCENE_TUTORIAL = 2;
constexpr int SCENE_PLAY = 3;
constexpr int SCENE_GAME_OVER = 4;
constexpr int SCENE_STAGE_CLEAR = 5;
constexpr int SCENE_RANKING = 6;
constexpr int SCENE_STAGE_INTRO = 7;

// ------------------------------------------------------------ target kinds
// The kind is also the index into `images` that gives the target's picture.
constexpr int KIND_ENEMY1 = 0;
constexpr int KIND_ENEMY2 = 1;
constexpr int KIND_ENEMY3 = 2;
constexpr int KIND_CRATE_W2 = 5;
constexpr int KIND_CRATE_W3 = 6;
constexpr int KIND_MEDIC_RIGHT = 10;
constexpr int KIND_MEDIC_LEFT = 11;

// Enemies grow, attack, score and may leave a crate; crates and medics do not.
inline bool is_enemy(int kind) { return kind == KIND_ENEMY1 || kind == KIND_ENEMY2 || kind == KIND_ENEMY3; }

// Every kind a target can have.
constexpr int TARGET_KINDS[] = {KIND_ENEMY1,   KIND_ENEMY2,      KIND_ENEMY3,    KIND_CRATE_W2,
                                KIND_CRATE_W3, KIND_MEDIC_RIGHT, KIND_MEDIC_LEFT};
inline bool is_target_kind(int kind) {
    for (int known : TARGET_KINDS)
        if (kind == known) return true;
    return false;
}

constexpr int TARGET_SLOTS = 10;
constexpr int BUBBLE_SLOTS = 200;
constexpr int RANKING_ROWS = 10;
constexpr int IMAGE_SLOTS = 12;  // indexed by kind; 3, 4, 7, 8, 9 stay unused
constexpr int WEAPONS = 3;
constexpr int NAME_BYTES = 16;         // ranking name: 15 bytes of text and a zero byte
constexpr int NAME_BUFFER_BYTES = 64;  // typed name; the entry uses its first 16
constexpr int PATH_BYTES = 256;

// One slot of the target table: an enemy, a crate or a medic. The slot is
// free when `hp` is 0; freeing it zeroes only `hp`, the rest stays.
struct Target {
    std::int32_t kind;        // KIND_* value
    std::int32_t hp;          // hit points left; 0 = free slot, never negative
    std::int32_t x;           // left edge of the target's square, pixels
    std::int32_t y;           // top edge of the square, pixels
    std::int32_t size;        // side of the square, pixels
    std::int32_t grow_count;  // play frames towards the next growth (enemies)
    std::int32_t hit_flash;   // frames left of the red hit box
};

// One decorative bubble of the title and ranking screens.
struct Bubble {
    std::int32_t active;  // 1 while the slot holds a bubble
    std::int32_t x;       // centre, pixels
    std::int32_t y;
    std::int32_t dx;          // added to x at every update (0)
    std::int32_t dy;          // added to y at every update (-1: rises)
    std::int32_t shade;       // red and green of the colour; blue is 200
    std::int32_t size_class;  // 1 small, 2 large, 3 middle, 0 none
    std::int32_t pop_count;   // swell and fade counter
    bool popping;             // set at the peak of the swell
};

// One row of the ranking: Shift-JIS name (at most 15 bytes) and score.
struct RankingEntry {
    char name[NAME_BYTES];
    std::int32_t score;
};

struct GameState {
    // -- scene and run
    std::int32_t scene;       // current SCENE_* code; set only by the transitions
    std::int32_t stage;       // stage of the current run, 1 to 3
    std::int32_t life;        // lives left
    std::int32_t score;       // score of the current run
    std::int32_t high_score;  // best score of the ranking as read at start-up; never changed after

    // -- weapons
    std::int32_t weapon;             // selected weapon, 0 to 2
    std::int32_t ammo[WEAPONS];      // bullets left in the magazines of weapons 1, 2, 3
    std::int32_t reloads_left[2];    // reloads left for weapons 2 and 3
    std::int32_t reload_started_ms;  // clock at the last reload of any weapon
    std::int32_t autofire_count;     // held-button frames of weapon 3; never reset
    std::uint8_t click_latch;        // left-button edge latch: title, ranking, weapons
    std::uint8_t entry_pending;      // 1 from enter_play until the ranking offers the entry

    // -- stage counters (counted in play frames)
    std::int32_t enemy_timer;   // play frames until the next enemy
    std::int32_t medic_timer;   // play frames until the next medic
    std::int32_t stage_frames;  // play frames elapsed in the current stage
    std::int32_t damage_flash;  // frames left of the red full-field flash
    std::int32_t notice_w2;     // frames left of the weapon-2 "+1" notice
    std::int32_t notice_w3;     // frames left of the weapon-3 "+1" notice
    std::int32_t notice_life;   // frames left of the life "+1" notice

    // -- screens
    std::int32_t clear_delay;             // frames before the stage-clear screen takes the button
    std::int32_t ranking_fade;            // fade-in counter of the ranking board, 0 to 4800
    char name_buffer[NAME_BUFFER_BYTES];  // the typed ranking name, zero-terminated Shift-JIS
    char ranking_path[PATH_BYTES];        // "ranking/ranking.txt", relative to the working directory

    // -- tables
    Target targets[TARGET_SLOTS];
    Bubble bubbles[BUBBLE_SLOTS];
    RankingEntry ranking[RANKING_ROWS];  // best first

    // -- loaded once at start-up
    std::int32_t images[IMAGE_SLOTS];  // target pictures by kind
    std::int32_t bg_image;             // the play-field background
    std::int32_t shot_sound;
    std::int32_t title_music;
    std::int32_t start_music;
    std::int32_t stage12_music;
    std::int32_t stage3_music;
    std::int32_t game_over_sound;
    std::int32_t ranking_music;
    std::int32_t damage_sound;
};

// The one game state, defined in game_state.cpp. Every field starts at 0.
extern GameState game;
