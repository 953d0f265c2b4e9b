// The ranking board: a white screen with a dark band, rising bubbles, the ten
// rows fading in from the tenth place up, and the "タイトルへ" button. At the
// end of a run its first frame asks for a name when the score qualifies.
#include "ranking/ranking_screen.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "game/screen_text.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "ranking/ranking_table.h"
#include "screens/bubbles.h"

namespace {

// The board's fade counter runs 0, 8, 16, ... up to RANKING_FADE_END and
// stays there.
constexpr int FADE_STEP = 8;        // per board draw
constexpr int ROW_FADE_SPAN = 400;  // row r shows once the counter passes (10 - r) * 400
constexpr int BUTTON_FADE_START = 4400;
constexpr int BUTTON_ACTIVE_FADE = 4655;  // the button is opaque and takes clicks from here
constexpr int OPAQUE = 255;

// The "タイトルへ" button, inclusive on all sides (pixels).
constexpr int BUTTON_LEFT = 780, BUTTON_TOP = 30, BUTTON_RIGHT = 927, BUTTON_BOTTOM = 74;

// The name entry: a field of six full-width characters, and the part of
// name_buffer whose spaces are cut.
constexpr int NAME_MAX_BYTES = 12;
constexpr int NAME_CUT_BYTES = 16;
constexpr int NAME_MAX_FULL_WIDTH_SPACES = 6;
constexpr unsigned char FULL_WIDTH_SPACE_LEAD = 0x81, FULL_WIDTH_SPACE_TRAIL = 0x40;

// The board's face; where it is not installed the platform picks a heavy Mincho.
const char* const BOARD_FACE = "HG明朝E";

int create_board_font(int size) { return platform::create_font(BOARD_FACE, size, -1, 2, -1, -1, 0, -1); }

// Alpha blending at `opacity`, held at 255 from above; a negative value is
// passed as it is and draws nothing.
void set_fade(int opacity) { platform::set_blend_mode(platform::BLEND_ALPHA, opacity >= OPAQUE ? OPAQUE : opacity); }

// True when the name is empty or one to six full-width spaces and nothing else.
bool is_blank_name(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length == 0) return true;
    if (length % 2 != 0 || length / 2 > NAME_MAX_FULL_WIDTH_SPACES) return false;
    for (std::size_t i = 0; i < length; i += 2) {
        if (static_cast<unsigned char>(name[i]) != FULL_WIDTH_SPACE_LEAD ||
            static_cast<unsigned char>(name[i + 1]) != FULL_WIDTH_SPACE_TRAIL)
            return false;
    }
    return true;
}

// Draws `value` with the size-36 font so that its right edge falls at
// `right`, as measured with the default font at size 36.
void draw_right_aligned_number(int right, int y, int value, platform::Colour c, int font) {
    char digits[36];
    std::snprintf(digits, sizeof digits, "%d", value);
    const int w = platform::text_width(digits, static_cast<int>(std::strlen(digits)), 0);
    platform::draw_text_font(right - w, y, digits, c, font, 0, 0);
}

}  // namespace

void ranking_frame() {
    int mouse_x = 0;
    int mouse_y = 0;
    platform::mouse_position(&mouse_x, &mouse_y);

    draw_letterbox();

    // Once per run, in the first frame, before the board is ever drawn.
    if (game.entry_pending != 0) {
        game.entry_pending = 0;
        enter_name();
    }

    // A new left press (sound and bubble poke first) takes the button once
    // it is opaque.
    if (take_screen_click()) {
        if (game.ranking_fade >= BUTTON_ACTIVE_FADE && BUTTON_LEFT <= mouse_x && mouse_x <= BUTTON_RIGHT &&
            BUTTON_TOP <= mouse_y && mouse_y <= BUTTON_BOTTOM)
            enter_title();
    }

    run_bubble_field();

    // The file is read again in every frame: an edit from outside shows at once.
    load_ranking();
    draw_ranking_board();
    draw_cursor();
}

void draw_letterbox() {
    const platform::Colour black = platform::colour(0, 0, 0);
    platform::draw_rect(0, 0, 950, 600, platform::colour(255, 255, 255), 1);
    platform::set_blend_mode(platform::BLEND_ALPHA, 250);
    platform::draw_rect(0, 57, 950, 546, black, 1);
    // Overlapping strips darken the white towards the band from both sides.
    for (int i = 1; i <= 19; ++i) {
        platform::set_blend_mode(platform::BLEND_ALPHA, 50 - i);
        platform::draw_rect(0, 57 - 3 * i, 950, 57, black, 1);
        platform::draw_rect(0, 546, 950, 546 + 3 * i, black, 1);
    }
    platform::set_blend_mode(platform::BLEND_NONE, 255);
}

void enter_name() {
    const int font_a = create_board_font(50);
    const int font_b = create_board_font(30);
    if (qualifies_for_ranking()) {
        const platform::Colour white = platform::colour(255, 255, 255);
        platform::draw_text_font(250, 80, "ランキング入りです", white, font_a, 0, 0);
        platform::draw_text_font(175, 220, "名前を入力してください（全角６文字まで）", white, font_b, 0, 0);
        platform::draw_text_font(392, 400, "ENTERで決定", white, font_b, 0, 0);
        platform::draw_rect(375, 290, 585, 340, white, 0);
        platform::draw_rect(376, 291, 584, 339, white, 0);
        platform::set_font_size(30);
        // Modal: Enter ends it; Esc does not. A window closed meanwhile
        // leaves name_buffer as the last entry left it.
        platform::input_text(385, 300, NAME_MAX_BYTES, game.name_buffer, 0);

        // The name ends at its first ASCII space; full-width spaces stay.
        for (int i = 0; i < NAME_CUT_BYTES; ++i)
            if (game.name_buffer[i] == ' ') game.name_buffer[i] = '\0';
        if (is_blank_name(game.name_buffer)) std::strcpy(game.name_buffer, "ななしさん");

        insert_and_save_ranking();
        load_ranking();
    }
    platform::delete_font(font_a);
    platform::delete_font(font_b);
}

void draw_ranking_board() {
    const int heading_font = create_board_font(50);
    const int row_font = create_board_font(36);
    const int button_font = create_board_font(24);
    const platform::Colour white = platform::colour(255, 255, 255);

    // The heading is drawn with no blend mode set: opaque from the first frame.
    platform::draw_text_font(350, 25, "ランキング", white, heading_font, 0, 0);

    // Tenth place at the bottom first; each row fades in 400 counts after the one below.
    int y = 510;
    for (int r = RANKING_ROWS - 1; r >= 0; --r) {
        platform::set_font_size(36);
        set_fade(game.ranking_fade - (RANKING_ROWS - r) * ROW_FADE_SPAN);
        draw_right_aligned_number(220, y, r + 1, white, row_font);
        platform::draw_text_font(240, y, "位", white, row_font, 0, 0);
        platform::draw_text_font(320, y, game.ranking[r].name, white, row_font, 0, 0);
        draw_right_aligned_number(700, y, game.ranking[r].score, white, row_font);
        platform::draw_text_font(720, y, "点", white, row_font, 0, 0);
        y -= 46;
    }

    set_fade(game.ranking_fade - BUTTON_FADE_START);
    // Two outlines, the outer one on the click region's edges (its right and
    // bottom edges exclusive, as every rectangle's are).
    platform::draw_rect(BUTTON_LEFT, BUTTON_TOP, BUTTON_RIGHT, BUTTON_BOTTOM, white, 0);
    platform::draw_rect(BUTTON_LEFT + 1, BUTTON_TOP + 1, BUTTON_RIGHT - 1, BUTTON_BOTTOM - 1, white, 0);
    platform::draw_text_font(790, 40, "タイトルへ", white, button_font, 0, 0);
    platform::set_blend_mode(platform::BLEND_NONE, 255);

    if (game.ranking_fade < RANKING_FADE_END) game.ranking_fade += FADE_STEP;

    platform::delete_font(heading_font);
    platform::delete_font(row_font);
    platform::delete_font(button_font);
}
