// Start-up, the frame loop and shut-down: the spine of the game.
#include "shell/game.h"

#include <cstring>

#include "game/game_state.h"
#include "game/run_tape.h"
#include "game/session.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "play/stage.h"
#include "ranking/ranking_screen.h"
#include "ranking/ranking_table.h"
#include "screens/between_stages.h"
#include "screens/title.h"

namespace {

constexpr int COLOUR_DEPTH = 32;       // bits
constexpr int ENEMY_TIMER_BASE = 100;  // first enemy in play frame 100..200
constexpr int ENEMY_TIMER_SPREAD = 100;
constexpr int MEDIC_TIMER_BASE = 500;  // first medic in play frame 500..1000
constexpr int MEDIC_TIMER_SPREAD = 500;
constexpr int SOUND_BUFFERS = 3;  // up to three plays of one sound overlap
constexpr int SOUND_NO_OPTION = -1;

constexpr const char* RANKING_PATH = "ranking/ranking.txt";

// The target pictures, in the order they are loaded: slots by kind.
struct PictureFile {
    int kind;
    const char* path;
};
constexpr PictureFile PICTURES[] = {
    {KIND_ENEMY1, "img/teki1.png"},     {KIND_ENEMY2, "img/teki2.png"},     {KIND_ENEMY3, "img/teki3.png"},
    {KIND_CRATE_W2, "img/kibako2.png"}, {KIND_CRATE_W3, "img/kibako3.png"}, {KIND_MEDIC_RIGHT, "img/gunni.png"},
    {KIND_MEDIC_LEFT, "img/gunni.png"},
};

// The eight sounds, in the order they are loaded.
struct SoundFile {
    std::int32_t GameState::*handle;
    const char* path;
};
constexpr SoundFile SOUNDS[] = {
    {&GameState::shot_sound, "sound/shot_1.mp3"},     {&GameState::title_music, "sound/title1.mp3"},
    {&GameState::start_music, "sound/gamestart.mp3"}, {&GameState::stage12_music, "sound/bgm12.mp3"},
    {&GameState::stage3_music, "sound/bgm3.mp3"},     {&GameState::game_over_sound, "sound/gameover.mp3"},
    {&GameState::ranking_music, "sound/ranking.mp3"}, {&GameState::damage_sound, "sound/jikidamage.mp3"},
};

void set_first_values() {
    game.click_latch = 0;
    reset_run();
    game.damage_flash = 0;
    std::memset(game.ranking_path, 0, sizeof game.ranking_path);
    std::strncpy(game.ranking_path, RANKING_PATH, sizeof game.ranking_path - 1);
    game.ranking_fade = 0;
    game.entry_pending = 0;
}

// Pictures and sounds that fail to load keep the handle -1 and are simply
// absent: nothing tests a handle.
void load_pictures() {
    for (const PictureFile& picture : PICTURES) game.images[picture.kind] = platform::load_image(picture.path);
    game.bg_image = platform::load_image("img/bg.png");
}

void load_sounds() {
    for (const SoundFile& sound : SOUNDS)
        game.*sound.handle = platform::load_sound(sound.path, SOUND_BUFFERS, SOUND_NO_OPTION);
}

void free_tables() {
    for (Target& target : game.targets) target.hp = 0;
    for (Bubble& bubble : game.bubbles) bubble.active = 0;
}

// Configures the window, then opens it, alone (`live` false: a replay is
// watched) or with the game's session; -1 when it cannot be opened.
int open_window(bool live) {
    platform::set_window_mode(1);
    // The refresh rate matters only to a full-screen mode.
    platform::set_graphics_mode(platform::SCREEN_WIDTH, platform::SCREEN_HEIGHT, COLOUR_DEPTH,
                                platform::FRAMES_PER_SECOND);
    platform::set_background_colour(0, 0, 0);
    platform::set_window_caption("Varnholt");
    // Two copies sharing one ranking file would each save over the other's row.
    platform::set_instance_file(RANKING_PATH);
    // A failed start (no display, a second copy running) does nothing else,
    // not even end().
    if ((live ? begin_session() : platform::init()) == -1) return platform::EXIT_START_FAILED;
    platform::set_draw_target(platform::DRAW_TARGET_BACK);
    return 0;
}

}  // namespace

int start_up() {
    if (open_window(true) != 0) return -1;
    platform::seed_random();
    set_first_values();
    load_ranking();                           // a missing file ends the game here with status 1
    game.high_score = game.ranking[0].score;  // kept for the whole session
    load_pictures();
    load_sounds();
    free_tables();
    // The spawn timers get random first values only here; no run resets them.
    game.enemy_timer = platform::random_int(ENEMY_TIMER_SPREAD);
    game.enemy_timer += ENEMY_TIMER_BASE;
    game.medic_timer = platform::random_int(MEDIC_TIMER_SPREAD);
    game.medic_timer += MEDIC_TIMER_BASE;
    enter_title();
    return 0;
}

int start_up_replay() {
    if (open_window(false) != 0) return -1;
    set_first_values();
    load_pictures();
    load_sounds();
    free_tables();
    return 0;
}

void run_scene_frame() {
    switch (game.scene) {
    case SCENE_TITLE: title_frame(); break;
    case SCENE_TUTORIAL: tutorial_frame(); break;
    case SCENE_PLAY: play_frame(); break;
    case SCENE_GAME_OVER: game_over_frame(); break;
    case SCENE_STAGE_CLEAR: stage_clear_frame(); break;
    case SCENE_RANKING: ranking_frame(); break;
    case SCENE_STAGE_INTRO: intro_frame(); break;
    default: break;  // an unknown scene leaves the frame black
    }
}

bool run_frame_loop_pass() {
    platform::clear_screen();
    run_scene_frame();
    return finish_frame_loop_pass();
}

bool finish_frame_loop_pass() {
    note_tape_frame();
    platform::present();
    // The frame is shown before the loop may end; Esc is read only when the
    // pump has returned 0.
    if (platform::process_messages() != 0) return false;
    if (platform::key_state(platform::KEY_ESC) != 0) return false;
    return true;
}

int run_game() {
    if (start_up() != 0) return platform::EXIT_START_FAILED;
    while (run_frame_loop_pass()) {
    }
    end_run_tape();  // the program ends during a run: its replay is kept
    end_session();
    return platform::EXIT_OK;
}
