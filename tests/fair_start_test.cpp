// The fair start: a replay's run may begin only from a state the game makes
// at the S key. A start forged in one field is refused with that field's
// reason; the widest start an honest session can carry over is not.
#include <functional>
#include <memory>
#include <string>

#include "game/fair_start.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "play/stage.h"
#include "play/targets.h"
#include "play/weapons.h"
#include "ranking_table_files.h"
#include "replay/replay_folder.h"
#include "shell/game.h"
#include "test_support.h"

namespace {

// A replay's start: the state at the S key and the ranking file's text then.
struct Start {
    GameState state;
    std::string ranking;
};
using Forge = std::function<void(Start&)>;

// `t` with one field changed.
Target with(Target t, std::int32_t Target::*field, std::int32_t value) {
    t.*field = value;
    return t;
}

// Targets a run can leave behind, each field where the rules can put it:
// enemies unhurt where they spawn lowest and furthest right (x 50 + R(650);
// y 50 + R(410), R(450) or R(50) by kind), an enemy grown three times from
// the near corner that attacked in the frame it was hit, the crates shot-down
// enemies drop there (the crate in the killed enemy's slot keeps its count
// and gets the red box), and the two medics where they walk out of the field.
constexpr Target LOW_ENEMY1 = {KIND_ENEMY1, 3, 700, 460, 50, 300, 0};
constexpr Target FAR_ENEMY2 = {KIND_ENEMY2, 4, 700, 500, 50, 300, 0};
constexpr Target LOW_ENEMY3 = {KIND_ENEMY3, 5, 700, 100, 50, 300, 0};
constexpr Target GROWN_ENEMY3 = {KIND_ENEMY3, 0, 20, 20, 110, 0, 3};
constexpr Target NEAR_CRATE_W2 = {KIND_CRATE_W2, 1, 30, 30, 50, 300, 3};
constexpr Target FAR_CRATE_W3 = {KIND_CRATE_W3, 1, 700, 500, 50, 300, 3};
constexpr Target GONE_MEDIC_RIGHT = {KIND_MEDIC_RIGHT, 0, 800, 550, 50, 300, 0};
constexpr Target GONE_MEDIC_LEFT = {KIND_MEDIC_LEFT, 0, -50, 0, 50, 300, 0};

// The ranking's text with its first row's score raised by `points`.
std::string raised_top(const std::string& text, int points) {
    const std::size_t space = text.find(' ');
    const std::size_t end = text.find("\r\n");
    const int score = std::stoi(text.substr(space + 1, end - space - 1));
    return text.substr(0, space + 1) + std::to_string(score + points) + text.substr(end);
}

class FairStartTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        folder_ = std::make_unique<GameFolder>(ten_rows_file());
    }
    void TearDown() override {
        wait_for_replay_writes();
        folder_.reset();
    }

    // The session's first start: start-up, the title and the tutorial, the
    // spawn timers' first draws being `enemy_draw` and `medic_draw`.
    Start first_start(int enemy_draw = 40, int medic_draw = 200) {
        scripted::queue_random({enemy_draw, medic_draw});
        EXPECT_EQ(start_up(), 0);
        enter_tutorial();
        return Start{game, ten_rows_file()};
    }

    // A later start with every carried field at the far edge its rule
    // allows, as the run before left it: played where the game has the step,
    // set where the step is not the game's to call. enter_title then resets
    // the run as the game does.
    Start widest_start() {
        first_start(100, 500);  // the enemy timer's longest wait, 100 + R(100)
        game.stage = 1;
        scripted::queue_random({300, 1, 550});  // stage 1's longest medic wait, 1600 + R(300); a medic
        schedule_medic();
        hurt_player();        // the red full-field flash, 3 frames
        enter_stage_clear();  // the stage-clear wait, 50 frames
        game.weapon = WEAPONS - 1;
        // Weapon 3's count is never reset; the image keeps counters below 2^24.
        game.autofire_count = (1 << 24) - 1;
        game.notice_w2 = game.notice_w3 = game.notice_life = 100;  // a reward's "+1", 100 frames
        // Slot 0 holds the medic just spawned; slot 9 stays as start-up left it.
        const Target left[] = {LOW_ENEMY1,    FAR_ENEMY2,   LOW_ENEMY3,       GROWN_ENEMY3,
                               NEAR_CRATE_W2, FAR_CRATE_W3, GONE_MEDIC_RIGHT, GONE_MEDIC_LEFT};
        for (int slot = 0; slot < 8; ++slot) game.targets[slot + 1] = left[slot];
        enter_title();
        enter_tutorial();
        return Start{game, ten_rows_file()};
    }

    // The verdict on `start`, and whether its image would reach the check at
    // all: the verifier refuses an image the game could not have made as a
    // damaged start before it asks whether the start is fair.
    std::string judge(const Start& start, bool* restores) {
        game = start.state;
        const std::string image = state_image();
        game = GameState{};
        *restores = restore_state_image(image);
        game = GameState{};
        return unfair_start(start.state, start.ranking);
    }

    std::unique_ptr<GameFolder> folder_;
};

TEST_F(FairStartTest, HonestStartsAreFairAtTheEdgesOfWhatTheyCarryOver) {
    const struct {
        const char* what;
        std::function<Start()> make;
    } starts[] = {
        {"the session's first start", [this] { return first_start(); }},
        {"the first start at the shortest first waits", [this] { return first_start(0, 0); }},
        {"a later start with every carried field at its far edge", [this] { return widest_start(); }},
        {"a start at the near edges: weapon 1, timers at 1, nothing running",
         [this] {
             Start s = first_start();
             s.state.weapon = 0;
             s.state.autofire_count = 0;
             s.state.enemy_timer = s.state.medic_timer = 1;
             return s;
         }},
        {"a board topped since start-up: the high score stays start-up's",
         [this] {
             Start s = first_start();
             s.ranking = raised_top(s.ranking, 1000);
             s.state.ranking[0].score += 1000;
             return s;
         }},
    };
    for (const auto& honest : starts) {
        reset_world();
        const Start start = honest.make();
        bool restores = false;
        EXPECT_EQ(judge(start, &restores), "") << honest.what;
        EXPECT_TRUE(restores) << honest.what;
    }
}

// Each row forges one field of an honest start, just past the edge its rule
// allows, and expects exactly its own reason.
TEST_F(FairStartTest, EachForgedFieldIsRefusedWithItsOwnReason) {
    const std::string not_full = "'s magazine not full";
    const std::string reloads = "a start with other than " + std::to_string(RELOADS_PER_RUN) + " reloads";
    const std::string timer = "a start with a spawn timer outside its intervals";
    const std::string notice = "a start with a notice too long";
    const std::string target = "a start with a target no stage leaves";
    const std::string ranking = "a start whose ranking is not the replay's";
    const struct {
        const char* what;
        Forge forge;
        std::string reason;
        bool restores;  // false: the verifier already calls it a damaged start
    } forgeries[] = {
        {"from the title", [](Start& s) { s.state.scene = SCENE_TITLE; }, "a start away from the S key", true},
        {"in stage 2", [](Start& s) { s.state.stage = 2; }, "a start in the middle of a run", true},
        {"a frame into the stage", [](Start& s) { s.state.stage_frames = 1; }, "a start in the middle of a run", true},
        {"a life more", [](Start& s) { s.state.life = START_LIFE + 1; },
         "a start with " + std::to_string(START_LIFE + 1) + " lives", true},
        {"a point", [](Start& s) { s.state.score = 1; }, "a start with 1 points", true},
        {"weapon 1 a bullet short", [](Start& s) { s.state.ammo[0] -= 1; }, "a start with weapon 1" + not_full, true},
        {"weapon 3 a bullet over", [](Start& s) { s.state.ammo[2] += 1; }, "a start with weapon 3" + not_full, true},
        {"weapon 2 a reload short", [](Start& s) { s.state.reloads_left[RELOADS_W2] -= 1; }, reloads, true},
        {"weapon 3 a reload over", [](Start& s) { s.state.reloads_left[RELOADS_W3] += 1; }, reloads, true},
        {"a name entry pending", [](Start& s) { s.state.entry_pending = 1; }, "a start with a name entry pending",
         true},
        {"a fourth weapon", [](Start& s) { s.state.weapon = WEAPONS; }, "a start with no such weapon", false},
        {"a weapon below the first", [](Start& s) { s.state.weapon = -1; }, "a start with no such weapon", false},
        {"weapon 3's count below 0", [](Start& s) { s.state.autofire_count = -1; },
         "a start with weapon 3's count below 0", true},
        {"an enemy timer run out", [](Start& s) { s.state.enemy_timer = 0; }, timer, true},
        {"an enemy timer past its longest", [](Start& s) { s.state.enemy_timer = 201; }, timer, true},
        {"a medic timer run out", [](Start& s) { s.state.medic_timer = 0; }, timer, true},
        {"a medic timer past its longest", [](Start& s) { s.state.medic_timer = 1901; }, timer, true},
        {"a damage flash of 4", [](Start& s) { s.state.damage_flash = 4; }, "a start with a damage flash too long",
         true},
        {"weapon 2's notice of 101", [](Start& s) { s.state.notice_w2 = 101; }, notice, true},
        {"weapon 3's notice of 101", [](Start& s) { s.state.notice_w3 = 101; }, notice, true},
        {"the life notice of 101", [](Start& s) { s.state.notice_life = 101; }, notice, true},
        {"a stage-clear wait of 51", [](Start& s) { s.state.clear_delay = 51; },
         "a start with a stage-clear wait too long", true},
        {"an enemy with a hit point over its kind's",
         [](Start& s) { s.state.targets[9] = with(FAR_ENEMY2, &Target::hp, 5); }, target, true},
        {"an enemy between two growths", [](Start& s) { s.state.targets[9] = with(FAR_ENEMY2, &Target::size, 60); },
         target, true},
        {"an enemy grown past its attack",
         [](Start& s) { s.state.targets[9] = with(GROWN_ENEMY3, &Target::size, 130); }, target, true},
        {"an enemy beyond the near corner", [](Start& s) { s.state.targets[9] = with(GROWN_ENEMY3, &Target::x, 19); },
         target, true},
        {"an enemy below the field", [](Start& s) { s.state.targets[9] = with(FAR_ENEMY2, &Target::y, 501); }, target,
         true},
        {"an enemy's grow count past a growth",
         [](Start& s) { s.state.targets[9] = with(FAR_ENEMY2, &Target::grow_count, 301); }, target, true},
        {"a hit box of 4 frames", [](Start& s) { s.state.targets[9] = with(FAR_ENEMY2, &Target::hit_flash, 4); },
         target, true},
        {"a crate of an enemy's size", [](Start& s) { s.state.targets[9] = with(NEAR_CRATE_W2, &Target::size, 70); },
         target, true},
        {"a crate beyond the far corner", [](Start& s) { s.state.targets[9] = with(FAR_CRATE_W3, &Target::x, 701); },
         target, true},
        {"a medic walked past its exit", [](Start& s) { s.state.targets[9] = with(GONE_MEDIC_RIGHT, &Target::x, 802); },
         target, true},
        {"a crate below the field", [](Start& s) { s.state.targets[9] = with(FAR_CRATE_W3, &Target::y, 501); }, target,
         true},
        {"a medic of a grown enemy's size",
         [](Start& s) { s.state.targets[9] = with(GONE_MEDIC_LEFT, &Target::size, 70); }, target, true},
        {"a medic below the field", [](Start& s) { s.state.targets[9] = with(GONE_MEDIC_LEFT, &Target::y, 551); },
         target, true},
        {"a row's score in the state not the file's", [](Start& s) { s.state.ranking[9].score += 1; }, ranking, true},
        {"a row's name in the file not the state's",
         [](Start& s) { s.ranking.replace(s.ranking.find("BOB"), 3, "BOX"); }, ranking, true},
        {"a high score above the board's best", [](Start& s) { s.state.high_score = s.state.ranking[0].score + 1; },
         "a start with a high score above the ranking's best", true},
    };
    for (const auto& forgery : forgeries) {
        reset_world();
        Start start = first_start();
        forgery.forge(start);
        bool restores = false;
        EXPECT_EQ(judge(start, &restores), forgery.reason) << forgery.what;
        EXPECT_EQ(restores, forgery.restores) << forgery.what;
    }
}

}  // namespace
