// The title menu and the tutorial page.
#include <string>
#include <vector>

#include "screens/title.h"
#include "screens_support.h"

namespace {

using scripted::Call;
using namespace screens_test;

// Runs the title and tutorial screens one frame at a time on the scripted backend and checks the
// result through the draw record, the played sounds and the shared game state. A test sets the
// mouse, keys and latch first, then runs a frame, then reads the record. Title frames also take a
// random value, so one has to be queued before each of them. The click latch ties the screens
// together: a press sets it, a title frame with the button up opens it, and a tutorial frame
// leaves it as it was.
const platform::Colour WHITE = platform::colour(255, 255, 255);

class TitleTest : public ScreenTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the world; a scene set before it could be lost.
        ScreenTest::SetUp();
        game.scene = SCENE_TITLE;
    }
    // One title frame with the bubble chance draw `chance` (no spawn unless 0, 200, 400).
    void title(int chance = 1) {
        // Clearing here makes the draws and play counts cover this frame alone, which the tests
        // that run several frames rely on when they add up sounds.
        scripted::clear_record();
        scripted::queue_random(chance);
        title_frame();
    }
};

TEST_F(TitleTest, DrawsCaptionsThenCursorThenBubbles) {
    // One bubble at y 400 accounts for all eight circles in the record. Its upward step of 1 gives
    // the 399 checked at the end.
    game.bubbles[0] = Bubble{1, 480, 400, 0, -1, 255, 1, 0, false};
    scripted::set_mouse(500, 500);
    title();
    EXPECT_EQ(draw_kinds(),
              (std::vector<std::string>{"Text", "Text", "Text", "Text", "Text", "ImageStretched", "Circle*8"}));
    std::vector<scripted::DrawCall> texts = scripted::draws_of(Call::Text);
    ASSERT_EQ(texts.size(), 5u);
    struct Expected {
        std::string text;
        int x, y, size;
        platform::Colour colour;
    };
    // The centred captions start at 475, half the 950-pixel width, minus half their own width. The
    // eight letters at size 50 are 25 wide each, so x is 475 - 100 = 375; the eleven full-width
    // characters at size 30 give 475 - 165 = 310.
    const Expected expected[] = {
        {"Varnholt", 475 - 8 * 25 / 2, 150, 50, platform::colour(132, 214, 0)},
        {"スタート", 300, 300, 30, WHITE},
        {"ランキング", 520, 300, 30, WHITE},
        {"クリックして選んでね！", 475 - 11 * 30 / 2, 450, 30, platform::colour(0, 130, 255)},
        {"音楽：Quellmoor", 830, 560, 15, WHITE},
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].x1, expected[i].x);
        EXPECT_EQ(texts[i].y1, expected[i].y);
        EXPECT_EQ(texts[i].font_size, expected[i].size);
        EXPECT_EQ(texts[i].colour, expected[i].colour);
    }
    EXPECT_EQ(game.bubbles[0].y, 399) << "the bubbles are updated after the draw";
    EXPECT_EQ(plays_of(game.shot_sound), 0);
}

TEST_F(TitleTest, ThreeChancesIn401SpawnABubble) {
    struct Case {
        int chance;
        bool spawns;
    };
    for (const Case c :
         {Case{0, true}, Case{200, true}, Case{400, true}, Case{1, false}, Case{199, false}, Case{399, false}}) {
        SCOPED_TRACE(c.chance);
        // Without a fresh world, the bubble spawned by one case would still fill slot 0 in the
        // next.
        reset_world();
        // A spawn takes two more random values after the chance. Queuing exactly what each case
        // needs, and finding none left afterwards, shows that a frame without a spawn stops at the
        // chance draw. title() would queue only the chance, so the frame is called directly.
        if (c.spawns)
            scripted::queue_random({c.chance, 950, 3});
        else
            scripted::queue_random(c.chance);
        title_frame();
        EXPECT_EQ(game.bubbles[0].active, c.spawns ? 1 : 0);
        EXPECT_EQ(scripted::random_left(), 0);
        if (c.spawns) {
            EXPECT_EQ(scripted::draws_of(Call::Circle).front().y1, 600)
                << "drawn at the bottom before its first update";
        }
    }
}

TEST_F(TitleTest, PressRegionsAreInclusive) {
    struct Case {
        int x, y;
        int scene;
    };
    // Corners of both regions, each paired with points one pixel outside: x 300 to 420 opens the
    // tutorial and 520 to 675 the ranking, both for y 300 to 330.
    const Case cases[] = {
        {300, 300, SCENE_TUTORIAL}, {420, 330, SCENE_TUTORIAL}, {421, 300, SCENE_TITLE},   {299, 315, SCENE_TITLE},
        {360, 299, SCENE_TITLE},    {360, 331, SCENE_TITLE},    {520, 300, SCENE_RANKING}, {675, 330, SCENE_RANKING},
        {676, 330, SCENE_TITLE},    {519, 315, SCENE_TITLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Every case needs an open latch and the title scene again; the latch left by the previous
        // press would swallow this one.
        SetUp();
        scripted::set_mouse(c.x, c.y);
        scripted::set_buttons(platform::MOUSE_LEFT);
        title();
        EXPECT_EQ(game.scene, c.scene);
        EXPECT_EQ(plays_of(game.shot_sound), 1) << "every new press sounds";
        EXPECT_EQ(game.click_latch, 1) << "the press stays latched into the next screen";
    }
}

TEST_F(TitleTest, PressPokesTheBubblesBeforeTheyAreDrawn) {
    // The bubble sits 10 pixels below the pointer, near enough for the press to reach it.
    game.bubbles[0] = Bubble{1, 100, 110, 0, -1, 255, 1, 0, false};
    scripted::set_mouse(100, 100);
    scripted::set_buttons(platform::MOUSE_LEFT);
    title();
    std::vector<scripted::DrawCall> circles = scripted::draws_of(Call::Circle);
    ASSERT_EQ(circles.size(), 8u);
    EXPECT_EQ(circles[0].blend_param, 25) << "the poke shows in the same frame";
    EXPECT_EQ(game.bubbles[0].pop_count, 2);
}

TEST_F(TitleTest, HeldButtonActsOnceUntilReleased) {
    // This point lies outside both captions, so the press sounds but the title scene stays for the
    // following frames.
    scripted::set_mouse(10, 10);
    scripted::set_buttons(platform::MOUSE_LEFT);
    int sounds = 0;
    for (int f = 0; f < 3; ++f) {
        title();
        sounds += plays_of(game.shot_sound);
    }
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(game.click_latch, 1);

    scripted::set_buttons(0);
    title();
    EXPECT_EQ(game.click_latch, 0) << "the first frame with the button up opens the latch";

    scripted::set_buttons(platform::MOUSE_LEFT);
    title();
    EXPECT_EQ(plays_of(game.shot_sound), 1);
}

TEST_F(TitleTest, PressStillHeldFromTheRankingScreenIsIgnored) {
    game.click_latch = 1;
    // The point is inside the start caption, so only the closed latch keeps the scene from
    // changing.
    scripted::set_mouse(300, 300);
    scripted::set_buttons(platform::MOUSE_LEFT);
    title();
    EXPECT_EQ(game.scene, SCENE_TITLE);
    EXPECT_EQ(plays_of(game.shot_sound), 0);
}

// ------------------------------------------------------------- tutorial

struct PageLine {
    // Decides which fields are compared: pictures use x, texts use size and colour. The fields
    // that do not apply are left at 0.
    Call call;
    int x;  // pictures; texts are centred
    int y;
    int size;
    // The words of a text or the path of a picture; the draw record keeps both in its text field.
    std::string content;
    platform::Colour colour;
};

// The rows stand in the exact order of drawing, which is not uniform: the first picture comes
// before its caption, the second after it. The padding spaces belong to the expected strings
// because they widen a centred line and so move its visible words. With full-width characters one
// font size wide, the first pink line has 8 + 5 of them, 325 pixels, and starts at 475 - 162 = 313
// instead of 375.
std::vector<PageLine> tutorial_page() {
    const platform::Colour pink = platform::colour(255, 25, 255);
    return {
        {Call::Text, 0, 30, 80, "チュートリアル", platform::colour(15, 155, 135)},
        {Call::Text, 0, 130, 25, "左クリックで射撃" + fw(5), pink},
        {Call::ImageFile, 250, 165, 0, "img/teki1.png", 0},
        {Call::Text, 0, 180, 25, "←これが敵" + fw(1) + "これを撃つ" + ascii_spaces(4), pink},
        {Call::Text, 0, 230, 25, "右クリックでリロード" + fw(3), pink},
        {Call::Text, 0, 280, 25, "ホイールを回すと銃の交換" + fw(1), pink},
        {Call::Text, 0, 330, 25, "←の軍医を撃つとライフ回復", pink},
        {Call::ImageFile, 250, 315, 0, "img/gunni.png", 0},
        {Call::Text, 0, 380, 25, "制限時間を生き残ればクリア", pink},
        {Call::ImageFile, 250, 415, 0, "img/kibako3.png", 0},
        {Call::Text, 0, 430, 25, fw(3) + "←を撃つと銃のリロード数が増える", pink},
        {Call::Text, 0, 480, 20, "武器１はリロード数が無限、武器２は弾数が多い、武器３は押しっぱなしで連射", pink},
        {Call::Text, 0, 540, 30, fw(3) + ascii_spaces(11) + fw(1) + "Sキーでゲームスタート",
         platform::colour(255, 255, 25)},
    };
}

TEST_F(ScreenTest, TutorialDrawsItsPageInOrderWithItsSpacesThenTheCursor) {
    game.scene = SCENE_TUTORIAL;
    // No random value is queued, so a tutorial frame that asked for one would fail the test.
    tutorial_frame();
    const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
    const std::vector<PageLine> page = tutorial_page();
    // The extra draw is the cursor. A fatal check is needed here, since the loop indexes the draws
    // by page row.
    ASSERT_EQ(draws.size(), page.size() + 1);
    for (std::size_t i = 0; i < page.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i + 1);
        const PageLine& line = page[i];
        EXPECT_EQ(draws[i].call, line.call);
        EXPECT_EQ(draws[i].text, line.content);
        EXPECT_EQ(draws[i].y1, line.y);
        if (line.call == Call::ImageFile) {
            EXPECT_EQ(draws[i].x1, line.x);
            EXPECT_EQ(draws[i].flag, 1) << "transparency on";
        } else {
            EXPECT_EQ(draws[i].font_size, line.size);
            EXPECT_EQ(draws[i].colour, line.colour);
            // Centred by the whole width, spaces included.
            const int w =
                scripted::model_text_width(line.content.c_str(), static_cast<int>(line.content.size()), line.size);
            EXPECT_EQ(draws[i].x1, 475 - w / 2);
        }
    }
    EXPECT_EQ(draws.back().call, Call::ImageStretched) << "the cursor comes last";
    EXPECT_EQ(game.scene, SCENE_TUTORIAL);
}

TEST_F(ScreenTest, TutorialWithAMissingPictureStillShowsItsTexts) {
    scripted::set_missing_file("img/gunni.png");
    tutorial_frame();
    // All ten texts remain, and the missing picture leaves no entry in the record, so two of the
    // three pictures are found.
    EXPECT_EQ(scripted::draws_of(Call::Text).size(), 10u);
    std::vector<scripted::DrawCall> pictures = scripted::draws_of(Call::ImageFile);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].text, "img/teki1.png");
    EXPECT_EQ(pictures[1].text, "img/kibako3.png");
}

TEST_F(ScreenTest, TutorialStartsARunOnSAndLeavesTheClickLatchAlone) {
    struct Case {
        bool s_held;
        int buttons;
        std::uint8_t latch;
        int scene;
    };
    // In turn: a click that would count on the title does nothing here, a closed latch stays
    // closed even with the button up, and S starts the run whatever the latch holds.
    const Case cases[] = {
        {false, platform::MOUSE_LEFT, 0, SCENE_TUTORIAL},
        {false, 0, 1, SCENE_TUTORIAL},
        {true, 0, 1, SCENE_STAGE_INTRO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S " << c.s_held << " buttons " << c.buttons);
        SetUp();
        game.scene = SCENE_TUTORIAL;
        game.click_latch = c.latch;
        scripted::set_key(platform::KEY_S, c.s_held);
        scripted::set_buttons(c.buttons);
        scripted::set_mouse(300, 300);
        tutorial_frame();
        EXPECT_EQ(game.scene, c.scene);
        EXPECT_EQ(game.click_latch, c.latch);
        EXPECT_EQ(plays_of(game.shot_sound), 0);
    }
}

}  // namespace
