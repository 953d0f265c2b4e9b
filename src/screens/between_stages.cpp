// The screens between the stages: the stage banner, stage clear and game over.
#include "screens/between_stages.h"

#include "game/game_state.h"
#include "game/screen_text.h"
#include "game/transitions.h"
#include "platform/platform.h"

namespace {

constexpr int BANNER_START_X = 750;  // pixels: first position of the banner
constexpr int BANNER_END_X = -50;    // pixels: the banner runs while x is above this
constexpr int BANNER_STEP = 8;       // pixels left per banner frame
constexpr int BANNER_Y = 200;        // pixels
constexpr int LAST_STAGE = 3;

// The stage clear screen's move on from stage 1 or 2: the next stage's banner.
void advance_to_stage(int next) {
    game.stage = next;
    game.stage_frames = 0;
    for (Target& t : game.targets) t.hp = 0;
    enter_stage_intro();
}

}  // namespace

void intro_frame() {
    const platform::Colour green = platform::colour(0, 255, 0);
    // The whole banner runs inside this one call: each step presents the
    // step before, pumps the window messages and draws the next position.
    // The last position (-42) is presented by the frame loop after return.
    for (int x = BANNER_START_X; x > BANNER_END_X; x -= BANNER_STEP) {
        // A failure, or the window closing, ends the banner without play;
        // the frame loop then ends the program or starts the banner again.
        if (platform::present() != 0) return;
        if (platform::process_messages() != 0) return;
        if (platform::clear_screen() != 0) return;
        platform::set_font_size(50);
        platform::draw_format_text(x, BANNER_Y, green, "%dステージ開始", game.stage);
    }
    enter_play();
}

void stage_clear_frame() {
    if (game.clear_delay > 0) --game.clear_delay;

    const platform::Colour white = platform::colour(255, 255, 255);
    platform::set_font_size(30);
    if (game.stage < LAST_STAGE) {
        draw_centered_text(300, "ステージクリア", white);
        draw_centered_text(400, "次のステージに進むには左クリックしてください", white);
    } else {
        draw_centered_text(300, "ゲームクリア", white);
        draw_centered_text(400, "ランキングに進むには左クリックしてください", white);
    }

    // The button counts as held, not as a new press, and the click latch is
    // left alone: a button held since the stage ended advances once the
    // delay has run out. Setting stage_frames to 0 keeps one frame to one step.
    if (game.stage == 1 && platform::mouse_button_down(platform::MOUSE_LEFT) && game.stage_frames != 0 &&
        game.clear_delay == 0)
        advance_to_stage(2);
    if (game.stage == 2 && platform::mouse_button_down(platform::MOUSE_LEFT) && game.stage_frames != 0 &&
        game.clear_delay == 0)
        advance_to_stage(3);
    // After the last stage: the ranking; stage, stage_frames and targets stay.
    if (game.stage == LAST_STAGE && platform::mouse_button_down(platform::MOUSE_LEFT) && game.stage_frames != 0 &&
        game.clear_delay == 0)
        enter_ranking();

    draw_cursor();
}

void game_over_frame() {
    platform::set_font_size(30);
    draw_centered_text(300, "ゲームオーバー", platform::colour(255, 255, 255));
    platform::set_font_size(20);
    draw_centered_text(350, "Aでランキング", platform::colour(255, 0, 255));
    draw_cursor();
    // Left clicks do nothing here.
    if (platform::key_state(platform::KEY_A) != 0) enter_ranking();
}
