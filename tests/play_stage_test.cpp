// The stage frame: its order, growth and attacks, medics, countdowns, the
// stage clock and the two ways a stage ends.
#include <random>
#include <string>
#include <vector>

#include "frame_rules.h"
#include "game/transitions.h"
#include "play/stage.h"
#include "play_support.h"

namespace {

using scripted::Call;
using scripted::DrawCall;

constexpr int BG_IMAGE = 50;
constexpr int IMAGE_BASE = 100;  // images[kind] = 100 + kind
constexpr int NEVER = 1000000;   // a spawn timer that does not run out in a test

// A stage in progress with the handles of a loaded game, full magazines and
// no spawn due, the mouse in the middle of the field.
class StageTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game.bg_image = BG_IMAGE;
        for (int kind = 0; kind < IMAGE_SLOTS; ++kind) game.images[kind] = IMAGE_BASE + kind;
        load_sounds();
        game.scene = SCENE_PLAY;
        game.stage = 1;
        game.life = 3;
        fill_weapons();
        game.enemy_timer = NEVER;
        game.medic_timer = NEVER;
        scripted::set_clock(100000);
        scripted::set_mouse(400, 300);
    }
};

// Draws of one picture handle in the record, in order.
std::vector<DrawCall> draws_of_image(int handle) {
    std::vector<DrawCall> found;
    for (const DrawCall& d : scripted::draws_of(Call::ImageStretched))
        if (d.handle == handle) found.push_back(d);
    return found;
}

int red_boxes_at(int x, int y) {
    int n = 0;
    for (const DrawCall& d : scripted::draws_of(Call::Rect))
        if (d.colour == 0xFF0000 && d.x1 == x && d.y1 == y) ++n;
    return n;
}

int texts_at(int x, int y, const std::string& text) {
    int n = 0;
    for (const DrawCall& d : scripted::record().draws)
        if ((d.call == Call::Text || d.call == Call::FormatText) && d.x1 == x && d.y1 == y && d.text == text) ++n;
    return n;
}

TEST_F(StageTest, FrameDrawsItsLayersInOrder) {
    place_target(0, KIND_ENEMY1, 3, 100, 100, 50);
    game.targets[0].hit_flash = 2;
    game.damage_flash = 2;
    game.notice_w2 = 5;
    game.notice_w3 = 5;
    game.notice_life = 5;
    play_frame();
    const std::vector<DrawCall>& draws = scripted::record().draws;
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].call, Call::Image);
    EXPECT_EQ(draws[0].handle, BG_IMAGE);
    EXPECT_EQ(draws[0].flag, 0);

    int target = first_draw([](const DrawCall& d) { return d.handle == IMAGE_BASE + KIND_ENEMY1; });
    int cursor = first_draw([](const DrawCall& d) { return d.call == Call::ImageStretched && d.x1 == 400 - 29; });
    int panel = first_draw([](const DrawCall& d) { return d.call == Call::Rect && d.x1 == 800 && d.y1 == 0; });
    int bar = first_draw([](const DrawCall& d) { return d.call == Call::Rect && d.x1 == 0 && d.y1 == 550; });
    int clock = first_draw([](const DrawCall& d) { return d.call == Call::Text && d.x1 == 800 && d.y1 == 0; });
    int box = first_draw([](const DrawCall& d) { return d.call == Call::Rect && d.x1 == 100 && d.y1 == 100; });
    int wash = first_draw([](const DrawCall& d) { return d.call == Call::Rect && d.x2 == 800 && d.y2 == 600; });
    int w2 = first_draw([](const DrawCall& d) { return d.text == "+1" && d.x1 == 385; });
    int w3 = first_draw([](const DrawCall& d) { return d.text == "+1" && d.x1 == 650; });
    int life = first_draw([](const DrawCall& d) { return d.text == "+1" && d.x1 == 835; });
    std::vector<int> order = {0, target, cursor, panel, bar, clock, box, wash, w2, w3, life};
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << "layer " << i;

    // The stage clock draws with the size the weapon bar left.
    for (const DrawCall& d : draws) {
        if (d.x1 == 800 && (d.call == Call::Text || d.call == Call::FormatText) && d.y1 <= 150) {
            EXPECT_EQ(d.font_size, 28) << d.y1;
        }
    }
    EXPECT_EQ(scripted::blend_mode(), platform::BLEND_NONE);
}

// Spawn timers act only on reaching exactly 0; flash and notice counters
// stop at 0.
TEST_F(StageTest, TwoCountdownStyles) {
    game.enemy_timer = 0;
    game.medic_timer = 0;
    play_frame();
    EXPECT_EQ(game.enemy_timer, -1);
    EXPECT_EQ(game.medic_timer, -1);
    EXPECT_TRUE(scripted::random_requests().empty());
    EXPECT_EQ(game.damage_flash, 0);
    EXPECT_EQ(game.notice_w2, 0);
    for (const Target& t : game.targets) EXPECT_EQ(t.hit_flash, 0);

    game.enemy_timer = 2;
    game.medic_timer = 1;
    scripted::queue_random({0, 1, 200});  // medic: interval, direction, y
    play_frame();
    EXPECT_EQ(game.enemy_timer, 1);
    EXPECT_EQ(game.medic_timer, 1600);
    EXPECT_EQ(game.targets[0].kind, KIND_MEDIC_LEFT);
}

TEST_F(StageTest, EnemyFromTheFirstFrameGrowsIn301And602AndHitsIn903) {
    game.enemy_timer = 1;
    scripted::queue_random({0, 100, 100});
    std::vector<int> grew_in;
    int largest_drawn = 0;
    for (int frame = 1; frame <= 903; ++frame) {
        scripted::clear_record();
        int size = game.targets[0].size;
        play_frame();
        if (frame == 1) game.enemy_timer = NEVER;
        if (game.targets[0].size != size && frame > 1) grew_in.push_back(frame);
        for (const DrawCall& d : draws_of_image(IMAGE_BASE + KIND_ENEMY1))
            largest_drawn = std::max(largest_drawn, d.x2 - d.x1);
        if (frame < 903) {
            ASSERT_EQ(game.life, 3) << frame;
        }
    }
    EXPECT_EQ(grew_in, (std::vector<int>{301, 602, 903}));
    EXPECT_EQ(largest_drawn, 90);
    EXPECT_EQ(game.targets[0].hp, 0);
    EXPECT_EQ(game.targets[0].x, 150 - 30);  // grown around the same centre
    EXPECT_EQ(game.targets[0].y, 150 - 30);
    EXPECT_EQ(game.life, 2);
    EXPECT_EQ(game.damage_flash, 3);
    EXPECT_EQ(plays_of(game.damage_sound), 1);
    EXPECT_EQ(game.stage_frames, 903);
}

// A growth widens the square by 20 around its centre: the top-left corner
// moves up and left by 10 each, wherever the enemy stands.
TEST_F(StageTest, GrowthMovesTheCornerUpAndLeftAndKeepsTheCentre) {
    struct Case {
        int kind, x, y, size;
    };
    const Case cases[] = {
        {KIND_ENEMY1, 150, 150, 50},
        {KIND_ENEMY2, 50, 500, 70},
        {KIND_ENEMY3, 700, 60, 90},
        {KIND_ENEMY1, 0, 0, 50},
    };
    for (const Case& c : cases) {
        reset_world();
        place_target(0, c.kind, 3, c.x, c.y, c.size);
        game.targets[0].grow_count = 300;  // this frame's count passes 300
        game.life = 3;
        grow_enemies();
        const Target& t = game.targets[0];
        EXPECT_EQ((std::vector<int>{t.x, t.y, t.size}), (std::vector<int>{c.x - 10, c.y - 10, c.size + 20}))
            << "at " << c.x << "," << c.y;
        EXPECT_EQ(2 * t.x + t.size, 2 * c.x + c.size) << "the centre keeps its x";
        EXPECT_EQ(2 * t.y + t.size, 2 * c.y + c.size) << "the centre keeps its y";
    }
}

// Only enemies grow; a freed enemy slot keeps its size.
TEST_F(StageTest, CratesMedicsAndFreeSlotsDoNotGrow) {
    place_target(0, KIND_CRATE_W3, 1, 100, 100, 50);
    place_target(1, KIND_MEDIC_RIGHT, 1, 100, 100, 50);
    place_target(2, KIND_ENEMY2, 0, 100, 100, 70);
    for (int slot = 0; slot < 3; ++slot) game.targets[slot].grow_count = 300;
    grow_enemies();
    EXPECT_EQ(game.targets[0].size, 50);
    EXPECT_EQ(game.targets[1].size, 50);
    EXPECT_EQ(game.targets[2].size, 70);
    EXPECT_EQ(game.targets[2].grow_count, 300);
}

// How many cursor requests and sound calls one game over makes, to tell
// one call from two.
std::pair<size_t, size_t> footprint_of_one_game_over() {
    reset_world();
    load_sounds();
    scripted::clear_record();
    enter_game_over();
    return {scripted::record().cursor_requests.size(), scripted::record().sounds.size()};
}

TEST_F(StageTest, TwoEnemiesHittingInOneFrameFromTheLastLife) {
    const std::pair<size_t, size_t> one = footprint_of_one_game_over();
    ASSERT_GT(one.first + one.second, 0u);
    SetUp();
    game.life = 1;
    place_target(2, KIND_ENEMY1, 3, 100, 100, 90);
    place_target(5, KIND_ENEMY3, 1, 300, 100, 90);
    game.targets[2].grow_count = 300;
    game.targets[5].grow_count = 300;
    grow_enemies();
    EXPECT_EQ(game.life, -1);
    EXPECT_EQ(game.targets[2].hp, 0);
    EXPECT_EQ(game.targets[5].hp, 0);
    EXPECT_EQ(game.damage_flash, 3);
    EXPECT_EQ(plays_of(game.damage_sound), 2);
    EXPECT_EQ(game.scene, SCENE_GAME_OVER);
    const size_t damage_plays = 2;
    EXPECT_EQ(scripted::record().cursor_requests.size(), one.first);
    EXPECT_EQ(scripted::record().sounds.size(), one.second + damage_plays);
}

TEST_F(StageTest, LastLifeLostInTheFrameThatReaches1800GoesToStageClear) {
    game.stage_frames = 1799;
    game.life = 1;
    place_target(0, KIND_ENEMY1, 3, 100, 100, 90);
    game.targets[0].grow_count = 300;
    play_frame();
    EXPECT_EQ(game.life, 0);
    EXPECT_EQ(game.scene, SCENE_STAGE_CLEAR);
    EXPECT_EQ(plays_of(game.game_over_sound), 1);
    EXPECT_EQ(texts_at(800, 50, "0"), 1);
}

TEST_F(StageTest, StageClockShowsSecondsLeftAndClearsAt1800) {
    struct Case {
        int frames_before;
        const char* figure;
        bool clears;
    };
    const Case cases[] = {{0, "30", false},   {58, "30", false}, {59, "29", false}, {1739, "1", false},
                          {1798, "1", false}, {1799, "0", true}, {1800, "0", true}};
    for (Case c : cases) {
        SetUp();
        game.stage = 2;
        game.stage_frames = c.frames_before;
        run_stage_clock();
        EXPECT_EQ(game.stage_frames, c.frames_before + 1);
        EXPECT_EQ(game.scene, c.clears ? SCENE_STAGE_CLEAR : SCENE_PLAY) << c.frames_before;
        std::vector<DrawCall> draws = scripted::record().draws;
        ASSERT_EQ(draws.size(), 4u);
        EXPECT_EQ(draws[0].text, "残り時間");
        EXPECT_EQ(draws[0].colour, platform::colour(255, 0, 100));
        EXPECT_EQ(draws[1].text, c.figure) << c.frames_before;
        EXPECT_EQ(draws[1].colour, platform::colour(255, 62, 0));
        EXPECT_EQ(draws[2].text, "ステージ");
        EXPECT_EQ(draws[2].colour, platform::colour(255, 150, 0));
        EXPECT_EQ(draws[3].text, "2");
        EXPECT_EQ(draws[3].colour, platform::colour(255, 62, 0));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(draws[i].x1, 800);
            EXPECT_EQ(draws[i].y1, 50 * i);
        }
    }
}

// A medic moves before it is first drawn, and leaves in the 400th frame of
// its life, drawn that once at its exit place.
TEST_F(StageTest, MedicsWalkAcrossAndLeaveInTheirFourHundredthFrame) {
    struct Case {
        int direction, kind, first_x, exit_x;
    };
    for (Case c : {Case{0, KIND_MEDIC_RIGHT, 2, 800}, Case{1, KIND_MEDIC_LEFT, 748, -50}}) {
        SetUp();
        game.medic_timer = 1;
        scripted::queue_random({0, c.direction, 300});
        const int handle = IMAGE_BASE + c.kind;
        for (int frame = 1; frame <= 401; ++frame) {
            scripted::clear_record();
            play_frame();
            std::vector<DrawCall> drawn = draws_of_image(handle);
            if (frame == 1) {
                ASSERT_EQ(drawn.size(), 1u);
                EXPECT_EQ(drawn[0].x1, c.first_x);
            } else if (frame == 399) {
                EXPECT_EQ(game.targets[0].hp, 1);
            } else if (frame == 400) {
                EXPECT_EQ(game.targets[0].hp, 0);
                ASSERT_EQ(drawn.size(), 1u);
                EXPECT_EQ(drawn[0].x1, c.exit_x);
            } else if (frame == 401) {
                EXPECT_TRUE(drawn.empty());
            }
        }
    }
}

// A hit in this frame's weapon input is boxed in this same frame and for
// two more; a crate's "+1" shows for 100 frames.
TEST_F(StageTest, HitBoxShowsThreeFramesAndNoticeAHundred) {
    place_target(0, KIND_ENEMY1, 3, 380, 280, 50);
    place_target(1, KIND_CRATE_W2, 1, 390, 290, 50);
    std::vector<int> box_frames, notice_frames;
    for (int frame = 1; frame <= 102; ++frame) {
        scripted::clear_record();
        scripted::set_buttons(frame == 1 ? platform::MOUSE_LEFT : 0);
        play_frame();
        if (red_boxes_at(380, 280) > 0) box_frames.push_back(frame);
        if (texts_at(385, 500, "+1") > 0) notice_frames.push_back(frame);
    }
    EXPECT_EQ(box_frames, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(notice_frames.size(), 100u);
    EXPECT_EQ(notice_frames.front(), 1);
    EXPECT_EQ(notice_frames.back(), 100);
    EXPECT_EQ(game.notice_w2, 0);
    EXPECT_EQ(game.targets[0].hit_flash, 0);
}

// The red box of a shot-down enemy runs its three frames like a live one's,
// though its slot is free from the shot on.
TEST_F(StageTest, HitBoxOfAShotDownEnemyShowsThreeFramesInItsFreedSlot) {
    struct Case {
        const char* what;
        int hp;
        int hp_after;
    };
    const Case cases[] = {{"still alive", 3, 2}, {"shot down", 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        place_target(0, KIND_ENEMY1, 3, 100, 100, 50);  // never in the line of fire
        place_target(4, KIND_ENEMY2, c.hp, 380, 280, 50);
        if (c.hp == 1) scripted::queue_random({0, 0});  // the kill's crate rolls: no crate
        std::vector<int> box_frames, flash;
        for (int frame = 1; frame <= 6; ++frame) {
            scripted::clear_record();
            scripted::set_buttons(frame == 1 ? platform::MOUSE_LEFT : 0);
            play_frame();
            if (red_boxes_at(380, 280) > 0) box_frames.push_back(frame);
            flash.push_back(game.targets[4].hit_flash);
        }
        EXPECT_EQ(game.targets[4].hp, c.hp_after) << c.what;
        EXPECT_EQ(box_frames, (std::vector<int>{1, 2, 3})) << c.what;
        EXPECT_EQ(flash, (std::vector<int>{3, 2, 1, 0, 0, 0})) << c.what;
        EXPECT_EQ(red_boxes_at(100, 100), 0) << c.what;
    }
}

// A long run of random play: input, clock and every draw of chance at
// random, through stage clears, game overs and new runs, checking after
// every frame the rules of frame_rules.h: how every value may change, not
// only its bounds.
TEST_F(StageTest, LongRandomRunKeepsItsRules) {
    scripted::use_seeded_random(20261215);
    std::mt19937 input(7);
    auto chance = [&](int percent) { return static_cast<int>(input() % 100) < percent; };
    game.enemy_timer = 100;
    game.medic_timer = 500;
    // How often the run met each rule, so that none is checked only in name.
    int stage_clears = 0, game_overs = 0, shots_fired = 0, growths = 0, free_flashes = 0, crates = 0, medics = 0,
        counted_reloads = 0;
    for (int frame = 0; frame < 40000; ++frame) {
        // Aim at a live target most of the time, so that shots land, and
        // press and release the left button often; the right button rarely.
        int aimed = static_cast<int>(input() % TARGET_SLOTS);
        const Target& t = game.targets[aimed];
        if (t.hp > 0 && chance(90)) {
            scripted::set_mouse(t.x + static_cast<int>(input() % (t.size + 1)),
                                t.y + static_cast<int>(input() % (t.size + 1)));
        } else if (chance(50)) {
            scripted::set_mouse(static_cast<int>(input() % 990) - 20, static_cast<int>(input() % 640) - 20);
        }
        int buttons = (chance(50) ? platform::MOUSE_LEFT : 0) | (chance(3) ? platform::MOUSE_RIGHT : 0);
        scripted::set_buttons(buttons);
        if (chance(3)) scripted::add_wheel(static_cast<int>(input() % 7) - 3);
        if (chance(1)) {
            scripted::set_clock(0x7FFFFFFF - static_cast<int>(input() % 2000));  // about to wrap
        } else {
            scripted::advance_clock(16 + static_cast<int>(input() % 2));
        }

        const GameState before = game;
        scripted::clear_record();
        play_frame();
        const std::string broken = frame_rules::broken_rule(before, game);
        ASSERT_EQ(broken, "") << "in frame " << frame;

        shots_fired += plays_of(game.shot_sound);
        for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
            if (game.targets[slot].size > before.targets[slot].size) ++growths;
            if (before.targets[slot].hp == 0 && game.targets[slot].hp == 0 && before.targets[slot].hit_flash > 0)
                ++free_flashes;
        }
        if (game.notice_w2 == 99 || game.notice_w3 == 99) ++crates;
        if (game.notice_life == 99) ++medics;
        if (game.reloads_left[0] < before.reloads_left[0] || game.reloads_left[1] < before.reloads_left[1])
            ++counted_reloads;

        // Move on as the screens between stages would.
        if (game.scene == SCENE_STAGE_CLEAR) {
            ++stage_clears;
            if (game.stage == 3) {
                enter_title();
            } else {
                game.stage += 1;
                game.stage_frames = 0;
            }
            enter_stage_intro();
            enter_play();
        } else if (game.scene == SCENE_GAME_OVER) {
            ++game_overs;
            enter_title();
            enter_stage_intro();
            enter_play();
        }
    }
    // The run really went through stages, game overs, shots, growth, hit
    // boxes in freed slots, rewards and counted reloads.
    EXPECT_GT(stage_clears, 3);
    EXPECT_GT(game_overs, 0);
    EXPECT_GT(shots_fired, 1000);
    EXPECT_GT(growths, 10);
    EXPECT_GT(free_flashes, 100);
    EXPECT_GT(crates, 5);
    EXPECT_GT(medics, 2);
    EXPECT_GT(counted_reloads, 5);
}

}  // namespace
