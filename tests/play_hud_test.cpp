// The side panel, the weapon bar, the red flashes and the "+1" notices.
#include <string>
#include <vector>

#include "play/hud.h"
#include "play_support.h"

namespace {

using scripted::Call;
using scripted::DrawCall;

// Colours are written 0xRRGGBB, so RED has only its top byte set.
const platform::Colour WHITE = 0xFFFFFF;
const platform::Colour BLACK = 0x000000;
const platform::Colour YELLOW = 0xFFFF00;
const platform::Colour RED = 0xFF0000;

// Holds only what matters for a text. The second corner, the flag and the blending are left out,
// and tests of boxes compare those themselves.
struct Expected {
    Call call;
    int x1, y1;
    std::string text;
    platform::Colour colour;
    int font_size;
};

void expect_texts(const std::vector<DrawCall>& draws, const std::vector<Expected>& expected) {
    // Keeps the loop from reading past the shorter list. An ASSERT in a helper leaves only the
    // helper, so the calling test goes on.
    ASSERT_EQ(draws.size(), expected.size());
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].call, expected[i].call) << i;
        EXPECT_EQ(draws[i].x1, expected[i].x1) << i;
        EXPECT_EQ(draws[i].y1, expected[i].y1) << i;
        EXPECT_EQ(draws[i].text, expected[i].text) << i;
        EXPECT_EQ(draws[i].colour, expected[i].colour) << i;
        EXPECT_EQ(draws[i].font_size, expected[i].font_size) << i;
    }
}

TEST_F(GameTest, SidePanelDrawsWhitePanelThenSixBlackTexts) {
    // The three values probe the number formats: 1200 is filled up to seven digits as "0001200",
    // the eight digits of 12345678 are printed whole, and a life of -1 keeps its sign.
    game.score = 1200;
    game.high_score = 12345678;
    game.life = -1;
    draw_side_panel();
    std::vector<DrawCall> draws = scripted::record().draws;
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].call, Call::Rect);
    EXPECT_EQ((std::vector<int>{draws[0].x1, draws[0].y1, draws[0].x2, draws[0].y2}),
              (std::vector<int>{800, 0, 950, 600}));
    EXPECT_EQ(draws[0].colour, WHITE);
    EXPECT_EQ(draws[0].flag, 1);
    // With the panel's box gone, the remaining calls are all texts and can be compared as one
    // list, order included.
    draws.erase(draws.begin());
    expect_texts(draws, {
                            {Call::Text, 805, 208, "スコア", BLACK, 30},
                            {Call::FormatText, 810, 250, "0001200", BLACK, 23},
                            {Call::Text, 805, 300, "ハイスコア", BLACK, 27},
                            {Call::FormatText, 810, 335, "12345678", BLACK, 23},
                            {Call::Text, 805, 400, "ライフ", BLACK, 30},
                            {Call::FormatText, 850, 440, "-1", BLACK, 23},
                        });
    EXPECT_EQ(scripted::font_size(), 23);
}

// The weapon texts mix double-byte characters (the kanji, "×", "∞", "弾")
// with single-byte ones (the digit after the kanji, the space, the colon),
// written out here byte by byte.
TEST_F(GameTest, WeaponBarTextsShowMagazinesAndReloads) {
    game.ammo[0] = 4;
    game.ammo[1] = 12;
    game.ammo[2] = 0;
    // reloads_left starts at the second weapon: index 0 gives the 10 of weapon 2 and index 1 the 3
    // of weapon 3. The first weapon has no count and shows the infinity sign.
    game.reloads_left[0] = 10;
    game.reloads_left[1] = 3;
    scripted::set_clock(5000);
    draw_weapon_bar();
    // The bytes are Shift-JIS. The digit that follows is added with +, because a hex escape takes
    // in every hex digit after it: "\xed1" would be read as one number.
    const std::string bu_ki = "\x95\x90\x8a\xed";  // 武器
    const std::string times = "\x81\x7e";          // ×
    const std::string infinity = "\x81\x87";       // ∞
    const std::string dan = "\x92\x65";            // 弾
    expect_texts(scripted::draws_of(Call::FormatText),
                 {
                     {Call::FormatText, 30, 560, bu_ki + "1" + times + infinity + " " + dan + ":4", BLACK, 28},
                     {Call::FormatText, 295, 560, bu_ki + "2" + times + "10 " + dan + ":12", BLACK, 28},
                     {Call::FormatText, 560, 560, bu_ki + "3" + times + "3 " + dan + ":0", BLACK, 28},
                 });
    EXPECT_EQ(scripted::font_size(), 28);
}

// Three white boxes, then the selected box's yellow bar, which grows by 264
// pixels per second of lock-out whichever box it is in.
TEST_F(GameTest, WeaponBarLockOutBarWidths) {
    struct Case {
        int weapon, elapsed, x1, x2;
    };
    // The width is elapsed * 264 / 1000, rounded down: 500 gives 132 and 999 gives 263. From 1000
    // on the bar fills its box. The third box is only 260 wide, so at 995 the bar reaches 530 +
    // 262 = 792, past the edge, and at 1000 it is back at 790.
    const Case cases[] = {
        {0, 0, 0, 0},       {0, 500, 0, 132},   {0, 999, 0, 263},    {0, 1000, 0, 264},
        {0, 60000, 0, 264}, {1, 500, 265, 397}, {1, 1000, 265, 529}, {2, 988, 530, 790},
        {2, 995, 530, 792}, {2, 999, 530, 793}, {2, 1000, 530, 790},
    };
    for (Case c : cases) {
        reset_world();
        game.weapon = c.weapon;
        // A start other than 0 makes sure that the bar follows the time since the reload and not
        // the clock itself.
        game.reload_started_ms = 70000;
        scripted::set_clock(70000 + c.elapsed);
        draw_weapon_bar();
        std::vector<DrawCall> rects = scripted::draws_of(Call::Rect);
        ASSERT_EQ(rects.size(), 4u);
        const int boxes[3][2] = {{0, 264}, {265, 529}, {530, 790}};
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ((std::vector<int>{rects[b].x1, rects[b].y1, rects[b].x2, rects[b].y2}),
                      (std::vector<int>{boxes[b][0], 550, boxes[b][1], 639}));
            EXPECT_EQ(rects[b].colour, WHITE);
        }
        EXPECT_EQ((std::vector<int>{rects[3].x1, rects[3].y1, rects[3].x2, rects[3].y2}),
                  (std::vector<int>{c.x1, 550, c.x2, 639}))
            << "weapon " << c.weapon << " elapsed " << c.elapsed;
        EXPECT_EQ(rects[3].colour, YELLOW);
        EXPECT_EQ(rects[3].flag, 1);
    }
}

TEST_F(GameTest, LockOutBarAcrossAClockWrap) {
    // The clock goes back to 0 after 0x7FFFFFFF: 99 ms up to that value, 1 to wrap and 400 more
    // make 500, which gives a width of 132. A plain subtraction of the two times would come out
    // negative.
    game.reload_started_ms = 0x7FFFFFFF - 99;
    scripted::set_clock(400);  // 500 ms after the reload
    draw_weapon_bar();
    EXPECT_EQ(scripted::draws_of(Call::Rect)[3].x2, 132);
}

// Every running hit flash, free slot or live, then the damage flash, each
// translucent, with no blending left behind.
TEST_F(GameTest, FlashesDrawTranslucentRedBoxesThenTheDamageWash) {
    // The last three numbers are x, y and size: 10, 20 and 90 give the box from (10, 20) to (100,
    // 110).
    place_target(1, KIND_ENEMY1, 0, 10, 20, 90);
    game.targets[1].hit_flash = 1;
    place_target(4, KIND_CRATE_W2, 1, 300, 310, 50);
    game.targets[4].hit_flash = 3;
    place_target(6, KIND_ENEMY2, 2, 500, 500, 70);  // no flash
    game.damage_flash = 2;
    draw_flashes();
    std::vector<DrawCall> rects = scripted::draws_of(Call::Rect);
    ASSERT_EQ(rects.size(), 3u);
    // The two targets in slot order, then the damage flash, which covers the field up to x = 800,
    // where the side panel begins.
    const int corners[3][4] = {{10, 20, 100, 110}, {300, 310, 350, 360}, {0, 0, 800, 600}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((std::vector<int>{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}),
                  (std::vector<int>(corners[i], corners[i] + 4)));
        EXPECT_EQ(rects[i].colour, RED);
        // The blending is recorded with each draw, so this shows the mode at the moment of
        // drawing. 128 of 255 is about half.
        EXPECT_EQ(rects[i].blend_mode, platform::BLEND_ALPHA);
        EXPECT_EQ(rects[i].blend_param, 128);
    }
    // Blending left on would make whatever is drawn next translucent too.
    EXPECT_EQ(scripted::blend_mode(), platform::BLEND_NONE);
    EXPECT_EQ(scripted::blend_param(), 255);
}

TEST_F(GameTest, NoFlashesDrawNothing) {
    // A target in place but with no flash running, so it is the flash and not the target that
    // brings up a box.
    place_target(0, KIND_ENEMY1, 3, 10, 20, 50);
    draw_flashes();
    EXPECT_TRUE(scripted::record().draws.empty());
}

TEST_F(GameTest, NoticesDrawARedPlusOneBesideWhatTheyRaised) {
    struct Case {
        void (*draw)();
        int x, y, size;
    };
    // The first two stand just above the boxes of the second and third weapon, which start at y =
    // 550. The last is in the side panel, below the number of lives at y = 440.
    const Case cases[] = {
        {draw_notice_w2, 385, 500, 50}, {draw_notice_w3, 650, 500, 50}, {draw_notice_life, 835, 470, 40}};
    for (Case c : cases) {
        // Clears the draws of the pass before, since expect_texts wants exactly one.
        reset_world();
        c.draw();
        expect_texts(scripted::record().draws, {{Call::Text, c.x, c.y, "+1", RED, c.size}});
    }
}

}  // namespace
