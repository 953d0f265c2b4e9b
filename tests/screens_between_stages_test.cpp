// The stage banner, the stage clear screen and the game over screen.
#include <string>
#include <vector>

#include "game/transitions.h"
#include "screens/between_stages.h"
#include "screens_support.h"
#include "shell/game.h"

namespace {

using scripted::Call;
using namespace screens_test;

const platform::Colour WHITE = platform::colour(255, 255, 255);

// ------------------------------------------------------------ stage banner

TEST_F(ScreenTest, BannerRunsItsHundredPositionsInOneCallThenStartsPlay) {
    // Stage 2 is set so that the expected text "2ステージ開始" shows the banner takes its number from
    // game.stage.
    game.stage = 2;
    enter_stage_intro();
    // Emptied after the entry, so that the draws, presents and pumps counted below are those of
    // intro_frame alone.
    scripted::clear_record();
    // What each present shows: the number of draws made before it.
    std::vector<std::size_t> draws_at_present;
    scripted::on_present([&](int) { draws_at_present.push_back(scripted::record().draws.size()); });

    intro_frame();

    std::vector<scripted::DrawCall> banners = scripted::draws_of(Call::FormatText);
    ASSERT_EQ(banners.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // The text starts at x = 750 and moves 8 to the left per step: i = 1 gives 742, and the
        // last step, i = 99, gives 750 - 792 = -42.
        EXPECT_EQ(banners[i].x1, 750 - 8 * i);
        EXPECT_EQ(banners[i].y1, 200);
        EXPECT_EQ(banners[i].text, "2ステージ開始");
        EXPECT_EQ(banners[i].font_size, 50);
        EXPECT_EQ(banners[i].colour, platform::colour(0, 255, 0));
    }
    EXPECT_EQ(banners.back().x1, -42);
    // Each step: present (the step before), pump, clear, draw. No cursor.
    EXPECT_EQ(scripted::record().presents, 100);
    EXPECT_EQ(scripted::record().pumps, 100);
    ASSERT_EQ(draws_at_present.size(), 100u);
    // A step presents before it draws, and adds two draws, a clear and a text. The first present
    // therefore sees 0 draws and the hundredth 198, so the last banner position is drawn but not
    // yet presented when intro_frame returns.
    for (std::size_t k = 0; k < draws_at_present.size(); ++k) EXPECT_EQ(draws_at_present[k], 2 * k);
    std::vector<std::string> kinds = draw_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], i % 2 == 0 ? "Clear" : "FormatText");
    EXPECT_EQ(game.scene, SCENE_PLAY);
    EXPECT_EQ(game.entry_pending, 1);
}

// The failure is switched on by a hook inside a present, so the rest of that same step, pump,
// clear and draw, is the first to meet it. The counts show how far the step got before intro_frame
// gave up.
TEST_F(ScreenTest, BannerEndsEarlyWithoutPlayWhenAPlatformStepFails) {
    struct Case {
        const char* what;
        int fail_at_present;  // the hook acts after this present
        bool close, fail_present, fail_clear;
        int presents, pumps, banners;
    };
    // Closed at present 40, the window stops step 40 at its pump, so only 39 banners are drawn. A
    // present set to fail at 10 lets step 10 finish with its banner; the eleventh present then
    // fails and is not counted. A clear failing from present 1 stops the first step before its
    // text.
    const Case cases[] = {
        {"window closed", 40, true, false, false, 40, 40, 39},
        {"present fails", 10, false, true, false, 10, 10, 10},
        {"clear fails", 1, false, false, true, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run again for each case, so that neither the counts nor the closed window or failing
        // step of one case reaches the next.
        SetUp();
        game.stage = 1;
        game.scene = SCENE_STAGE_INTRO;
        scripted::on_present([&](int presents) {
            if (presents != c.fail_at_present) return;
            if (c.close) scripted::close_window();
            if (c.fail_present) scripted::fail_present(true);
            if (c.fail_clear) scripted::fail_clear(true);
        });
        intro_frame();
        EXPECT_EQ(scripted::record().presents, c.presents);
        EXPECT_EQ(scripted::record().pumps, c.pumps);
        EXPECT_EQ(static_cast<int>(scripted::draws_of(Call::FormatText).size()), c.banners);
        // A banner cut short leaves the scene as it was and entry_pending at 0; only a full run of
        // 100 steps hands over to play.
        EXPECT_EQ(game.scene, SCENE_STAGE_INTRO);
        EXPECT_EQ(game.entry_pending, 0);
    }
}

TEST_F(ScreenTest, ClosingTheWindowDuringTheBannerEndsTheFrameLoopAtOnce) {
    game.stage = 1;
    game.scene = SCENE_STAGE_INTRO;
    scripted::on_present([](int presents) {
        if (presents == 5) scripted::close_window();
    });
    EXPECT_FALSE(run_frame_loop_pass());
    // The pump of step 5 finds the window closed and ends the banner, yet the pass still makes its
    // own present before it returns false: 5 + 1 = 6.
    EXPECT_EQ(scripted::record().presents, 6) << "five banner steps and the loop's own present";
}

// Esc is read by the frame loop only: held during the banner, it lets the
// banner run to its end and play begin, and ends the loop after that pass.
TEST_F(ScreenTest, EscHeldDuringTheBannerTakesEffectAfterIt) {
    for (int held_from_present : {0, 1, 50, 100}) {  // 0: held before the banner starts
        SCOPED_TRACE(held_from_present);
        SetUp();
        game.stage = 1;
        enter_stage_intro();
        scripted::clear_record();
        // For 0 the key is down before the first step, and the hook never matches because its
        // count starts at 1. The other rounds start with the key up.
        scripted::set_key(platform::KEY_ESC, held_from_present == 0);
        scripted::on_present([held_from_present](int presents) {
            if (presents == held_from_present) scripted::set_key(platform::KEY_ESC, true);
        });
        EXPECT_FALSE(run_frame_loop_pass());
        EXPECT_EQ(scripted::draws_of(Call::FormatText).size(), 100u) << "every banner step was drawn";
        // Present 100 belongs to the last banner step, so even a key pressed there comes before
        // the loop's own present, number 101.
        EXPECT_EQ(scripted::record().presents, 101) << "the banner's steps and the loop's own present";
        EXPECT_EQ(game.scene, SCENE_PLAY);
        EXPECT_EQ(game.entry_pending, 1);
        scripted::on_present(nullptr);
    }
}

// ------------------------------------------------------- stage clear

class StageClearTest : public ScreenTest {
protected:
    // The screen as a survived stage enters it, with some targets left on the field.
    void enter(int stage) {
        game.stage = stage;
        // The frame count and the two live targets are left non-zero on purpose: the tests can
        // then tell a stage change that resets them from one that keeps them.
        game.stage_frames = 1800;
        for (Target& t : game.targets) t.hp = 0;
        game.targets[2].hp = 3;
        game.targets[7].hp = 1;
        enter_stage_clear();
    }
};

TEST_F(StageClearTest, ShowsItsTwoLinesThenTheCursor) {
    struct Case {
        int stage;
        std::string top, bottom;
    };
    const Case cases[] = {
        {1, "ステージクリア", "次のステージに進むには左クリックしてください"},
        {2, "ステージクリア", "次のステージに進むには左クリックしてください"},
        {3, "ゲームクリア", "ランキングに進むには左クリックしてください"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        SetUp();
        enter(c.stage);
        scripted::clear_record();
        stage_clear_frame();
        // The order matters: the cursor image comes last, so it lies over both lines of text.
        EXPECT_EQ(draw_kinds(), (std::vector<std::string>{"Text", "Text", "ImageStretched"}));
        std::vector<scripted::DrawCall> texts = scripted::draws_of(Call::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, c.top);
        EXPECT_EQ(texts[0].y1, 300);
        EXPECT_EQ(texts[1].text, c.bottom);
        EXPECT_EQ(texts[1].y1, 400);
        for (const scripted::DrawCall& t : texts) {
            EXPECT_EQ(t.font_size, 30);
            EXPECT_EQ(t.colour, WHITE);
        }
    }
}

TEST_F(StageClearTest, ButtonHeldFromTheFirstFrameAdvancesInTheFiftiethAndOnlyOneStage) {
    for (int stage = 1; stage <= 3; ++stage) {
        // Both latch values are tried because a hold must advance the screen whether or not the
        // button was already latched on entry.
        for (std::uint8_t latch : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " latch " << int(latch));
            SetUp();
            enter(stage);
            game.click_latch = latch;
            scripted::set_buttons(platform::MOUSE_LEFT);
            for (int f = 1; f <= 49; ++f) stage_clear_frame();
            EXPECT_EQ(game.scene, SCENE_STAGE_CLEAR) << "the first 49 frames ignore the button";
            // The delay runs down by one per frame and stands at 1 after 49 frames.
            EXPECT_EQ(game.clear_delay, 1);

            // The fiftieth frame takes the delay to 0 and acts on the held button in that same
            // frame.
            stage_clear_frame();
            EXPECT_EQ(game.click_latch, latch) << "the latch is neither read nor changed";
            if (stage < 3) {
                EXPECT_EQ(game.scene, SCENE_STAGE_INTRO);
                EXPECT_EQ(game.stage, stage + 1) << "one frame advances by one stage at most";
                EXPECT_EQ(game.stage_frames, 0);
                // Going on to another stage wipes the targets that enter() left alive in slots 2
                // and 7.
                for (const Target& t : game.targets) EXPECT_EQ(t.hp, 0);
            } else {
                // After stage 3 there is no next stage to prepare, so the stage number, frame
                // count and targets all stay as the run left them.
                EXPECT_EQ(game.scene, SCENE_RANKING);
                EXPECT_EQ(game.stage, 3) << "the run's last stage stays";
                EXPECT_EQ(game.stage_frames, 1800);
                EXPECT_EQ(game.targets[2].hp, 3);
            }
        }
    }
}

TEST_F(StageClearTest, PressReleasedBeforeTheFiftiethFrameDoesNothing) {
    enter(1);
    scripted::set_buttons(platform::MOUSE_LEFT);
    for (int f = 1; f <= 49; ++f) stage_clear_frame();
    scripted::set_buttons(0);
    // These 31 frames with the button up also show that the delay stops at 0 and does not go
    // negative.
    for (int f = 50; f <= 80; ++f) stage_clear_frame();
    EXPECT_EQ(game.scene, SCENE_STAGE_CLEAR);
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.clear_delay, 0);

    // With the delay used up, a single frame with the button down is enough.
    scripted::set_buttons(platform::MOUSE_LEFT);
    stage_clear_frame();
    EXPECT_EQ(game.scene, SCENE_STAGE_INTRO) << "a later hold still advances";
}

// ------------------------------------------------------------ game over

TEST_F(ScreenTest, GameOverShowsItsLinesAndLeadsToTheRankingOnA) {
    game.scene = SCENE_GAME_OVER;
    scripted::set_mouse(500, 500);
    // The button is held through the first frame to show that this screen ignores it; the latch
    // staying at 0 shows the press is not recorded either.
    scripted::set_buttons(platform::MOUSE_LEFT);
    game_over_frame();
    EXPECT_EQ(draw_kinds(), (std::vector<std::string>{"Text", "Text", "ImageStretched"}));
    std::vector<scripted::DrawCall> texts = scripted::draws_of(Call::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "ゲームオーバー");
    EXPECT_EQ(texts[0].y1, 300);
    EXPECT_EQ(texts[0].font_size, 30);
    EXPECT_EQ(texts[0].colour, WHITE);
    EXPECT_EQ(texts[1].text, "Aでランキング");
    EXPECT_EQ(texts[1].y1, 350);
    EXPECT_EQ(texts[1].font_size, 20);
    EXPECT_EQ(texts[1].colour, platform::colour(255, 0, 255));
    EXPECT_EQ(game.scene, SCENE_GAME_OVER) << "left clicks do nothing";
    EXPECT_EQ(game.click_latch, 0);

    // The button is still down here, so the key alone makes the difference, and it takes effect in
    // the first frame that sees it.
    scripted::set_key(platform::KEY_A, true);
    game_over_frame();
    EXPECT_EQ(game.scene, SCENE_RANKING);
}

}  // namespace
