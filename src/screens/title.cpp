// The title menu and the tutorial page.
//
// Texts keep their ASCII and full-width spaces exactly: they are centred by
// their whole width, so the spaces move the visible text sideways.
#include "screens/title.h"

#include "game/game_state.h"
#include "game/screen_text.h"
#include "game/transitions.h"
#include "platform/platform.h"
#include "screens/bubbles.h"

namespace {

// The click regions of the two choices, inclusive on all four sides (pixels).
constexpr int START_LEFT = 300, START_RIGHT = 420;
constexpr int RANKING_LEFT = 520, RANKING_RIGHT = 675;
constexpr int CHOICE_TOP = 300, CHOICE_BOTTOM = 330;

// One line of the tutorial page: a centred text, or a picture from its file.
struct TutorialLine {
    bool picture;
    int x;     // pictures only
    int y;     // top of the text or the picture
    int size;  // default font size, texts only
    const char* content;
    int red, green, blue;  // texts only
};

constexpr int PINK_R = 255, PINK_G = 25, PINK_B = 255;

// Drawn in this order; later lines cover earlier ones.
const TutorialLine TUTORIAL_PAGE[] = {
    {false, 0, 30, 80, "チュートリアル", 15, 155, 135},
    {false, 0, 130, 25, "左クリックで射撃　　　　　", PINK_R, PINK_G, PINK_B},
    {true, 250, 165, 0, "img/teki1.png", 0, 0, 0},
    {false, 0, 180, 25, "←これが敵　これを撃つ    ", PINK_R, PINK_G, PINK_B},
    {false, 0, 230, 25, "右クリックでリロード　　　", PINK_R, PINK_G, PINK_B},
    {false, 0, 280, 25, "ホイールを回すと銃の交換　", PINK_R, PINK_G, PINK_B},
    {false, 0, 330, 25, "←の軍医を撃つとライフ回復", PINK_R, PINK_G, PINK_B},
    {true, 250, 315, 0, "img/gunni.png", 0, 0, 0},
    {false, 0, 380, 25, "制限時間を生き残ればクリア", PINK_R, PINK_G, PINK_B},
    {true, 250, 415, 0, "img/kibako3.png", 0, 0, 0},
    {false, 0, 430, 25, "　　　←を撃つと銃のリロード数が増える", PINK_R, PINK_G, PINK_B},
    {false, 0, 480, 20, "武器１はリロード数が無限、武器２は弾数が多い、武器３は押しっぱなしで連射", PINK_R, PINK_G,
     PINK_B},
    // Three full-width spaces, eleven ASCII spaces, one full-width space.
    {false, 0, 540, 30, "　　　           　Sキーでゲームスタート", 255, 255, 25},
};

}  // namespace

void title_frame() {
    int mouse_x = 0;
    int mouse_y = 0;
    platform::mouse_position(&mouse_x, &mouse_y);

    const platform::Colour white = platform::colour(255, 255, 255);
    platform::set_font_size(50);
    draw_centered_text(150, "Varnholt", platform::colour(132, 214, 0));
    platform::set_font_size(30);
    platform::draw_text(300, 300, "スタート", white, 0);
    platform::draw_text(520, 300, "ランキング", white, 0);
    draw_centered_text(450, "クリックして選んでね！", platform::colour(0, 130, 255));
    platform::set_font_size(15);
    platform::draw_text(830, 560, "音楽：Quellmoor", white, 0);

    // A new left press (sound and bubble poke first) chooses by the mouse
    // position read at the start of the frame.
    if (take_screen_click()) {
        if (START_LEFT <= mouse_x && mouse_x <= START_RIGHT && CHOICE_TOP <= mouse_y && mouse_y <= CHOICE_BOTTOM)
            enter_tutorial();
        if (RANKING_LEFT <= mouse_x && mouse_x <= RANKING_RIGHT && CHOICE_TOP <= mouse_y && mouse_y <= CHOICE_BOTTOM)
            enter_ranking();
    }

    draw_cursor();

    // The bubbles come after the cursor and cover it.
    run_bubble_field();
}

void tutorial_frame() {
    // The pictures are read from their files again in every frame.
    for (const TutorialLine& line : TUTORIAL_PAGE) {
        if (line.picture) {
            platform::draw_image_file(line.x, line.y, line.content, 1);
        } else {
            platform::set_font_size(line.size);
            draw_centered_text(line.y, line.content, platform::colour(line.red, line.green, line.blue));
        }
    }
    draw_cursor();
    // No mouse handling here: the click latch is left as it is.
    if (platform::key_state(platform::KEY_S) != 0) enter_run();
}
