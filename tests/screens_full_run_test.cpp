// A whole run through the real start-up and frame loop: the title, the
// tutorial, three stages with their banners and stage clear screens, the name
// entry and the ranking board, and back to the title.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "play/stage.h"
#include "replay/replay_folder.h"
#include "screens_support.h"
#include "shell/game.h"
#include "test_files.h"

namespace {

// Runs the test in a folder of its own that holds "ranking/ranking.txt", as
// the game expects it in its working directory.
class FullRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_world();
        std::string ranking;
        for (int i = 0; i < 10; ++i) ranking += "NPC" + std::to_string(i) + " 0\r\n";
        game_folder_ = std::make_unique<GameFolder>(ranking);
    }
    // A replay is written on a thread of its own: it must land in the game
    // folder, not in whatever folder the tests run from afterwards.
    void TearDown() override {
        wait_for_replay_writes();
        game_folder_.reset();
    }
    std::unique_ptr<GameFolder> game_folder_;
};

// The player's hand in play: aim at the first live target and click it on
// every other frame; reload weapon 1 when it is empty.
void play_hand(int frame) {
    int buttons = 0;
    for (const Target& t : game.targets) {
        if (t.hp < 1) continue;
        scripted::set_mouse(t.x + t.size / 2, t.y + t.size / 2);
        if (frame % 2 == 0) buttons |= platform::MOUSE_LEFT;
        break;
    }
    if (game.ammo[game.weapon] == 0) buttons |= platform::MOUSE_RIGHT;
    scripted::set_buttons(buttons);
}

// The input of one frame of a scripted player who starts a run, plays every
// stage, clicks through the screens between them, goes to the ranking after
// a game over and presses "タイトルへ" as soon as the board allows.
// `ranking_frames` counts the frames of the ranking screen.
void player_input(int frame, int& ranking_frames) {
    scripted::set_key(platform::KEY_S, false);
    switch (game.scene) {
    case SCENE_TITLE:  // click "スタート": the button held from the board must come up first
        scripted::set_mouse(350, 315);
        scripted::set_buttons(frame % 2 == 0 ? platform::MOUSE_LEFT : 0);
        break;
    case SCENE_TUTORIAL:
        scripted::set_buttons(0);
        scripted::set_key(platform::KEY_S, true);
        break;
    case SCENE_PLAY: play_hand(frame); break;
    case SCENE_STAGE_CLEAR: scripted::set_buttons(platform::MOUSE_LEFT); break;
    case SCENE_GAME_OVER: scripted::set_key(platform::KEY_A, true); break;
    case SCENE_RANKING:
        ++ranking_frames;
        scripted::set_mouse(850, 50);
        scripted::set_buttons(ranking_frames >= 583 ? platform::MOUSE_LEFT : 0);
        break;
    default: break;
    }
}

// What play leaves for the next stage's play: the spawn timers and the flashes.
struct Carried {
    int enemy_timer, medic_timer, damage_flash;
    int hit_flash[TARGET_SLOTS];
    bool operator==(const Carried& other) const {
        if (enemy_timer != other.enemy_timer || medic_timer != other.medic_timer || damage_flash != other.damage_flash)
            return false;
        for (int slot = 0; slot < TARGET_SLOTS; ++slot)
            if (hit_flash[slot] != other.hit_flash[slot]) return false;
        return true;
    }
};

Carried carried_now() {
    Carried c{game.enemy_timer, game.medic_timer, game.damage_flash, {}};
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) c.hit_flash[slot] = game.targets[slot].hit_flash;
    return c;
}

std::string describe(const Carried& c) {
    std::string text = "enemy_timer " + std::to_string(c.enemy_timer) + ", medic_timer " +
                       std::to_string(c.medic_timer) + ", damage_flash " + std::to_string(c.damage_flash) +
                       ", hit_flash";
    for (int flash : c.hit_flash) text += " " + std::to_string(flash);
    return text;
}

// Nothing between two stages, nor between the last stage of a run and the
// first of the next, touches the spawn timers or the flashes: the first play
// frame of a stage starts from what the last play frame before it left. The
// run's saved row does not change the high score until the next start.
TEST_F(FullRunTest, TimersAndFlashesCarryOverStagesAndRunsAndTheHighScoreWaitsForTheNextStart) {
    scripted::use_seeded_random(20261215);
    scripted::queue_text_input("WINNER");
    ASSERT_EQ(start_up(), 0);
    const int high_score_at_start = game.high_score;

    int ranking_frames = 0, play_entries = 0, runs = 1;
    bool have_carried = false;
    Carried last_play{};
    int previous_scene = game.scene;
    bool second_run_in_play = false;
    for (int frame = 0; frame < 20000 && !second_run_in_play; ++frame) {
        scripted::advance_clock(17);
        player_input(frame, ranking_frames);
        if (game.scene == SCENE_TITLE && previous_scene == SCENE_RANKING) ++runs;
        if (game.scene == SCENE_PLAY && previous_scene != SCENE_PLAY) {
            ++play_entries;
            second_run_in_play = runs == 2;
            if (have_carried) {
                EXPECT_TRUE(carried_now() == last_play)
                    << "play entry " << play_entries << " starts from " << describe(carried_now())
                    << "; the last play frame left " << describe(last_play);
            }
        }
        // The last frame of each stage leaves flashes that outlast it.
        if (game.scene == SCENE_PLAY && game.stage_frames == STAGE_FRAMES - 1) {
            game.damage_flash = 3;
            game.targets[2].hit_flash = 2;
            game.targets[9].hit_flash = 3;
        }
        previous_scene = game.scene;
        if (second_run_in_play) break;  // checked its start; nothing more to see
        ASSERT_TRUE(run_frame_loop_pass()) << "frame " << frame;
        if (previous_scene == SCENE_PLAY) {
            last_play = carried_now();
            have_carried = true;
        }
        ASSERT_EQ(game.high_score, high_score_at_start) << "frame " << frame;
    }
    ASSERT_EQ(runs, 2);
    ASSERT_EQ(play_entries, 4) << "three stages of the first run, the first of the second";
    ASSERT_TRUE(have_carried);
    EXPECT_EQ(std::string(game.ranking[0].name), "WINNER");
    ASSERT_GT(game.ranking[0].score, high_score_at_start) << "the run beat the high score";

    // The next start of the program takes the saved row as its high score.
    const int saved = game.ranking[0].score;
    reset_world();
    scripted::use_seeded_random(8);
    ASSERT_EQ(start_up(), 0);
    EXPECT_EQ(game.high_score, saved);
}

TEST_F(FullRunTest, TitleToThreeStagesToTheRankingAndBackToTheTitle) {
    // A seed whose run the simple hand below carries through all three stages.
    scripted::use_seeded_random(1);
    scripted::queue_text_input("WINNER");
    ASSERT_EQ(start_up(), 0);

    std::vector<int> scenes;  // the scene of each pass, runs folded
    int ranking_frames = 0;
    int titles_seen = 0;
    int banner_presents = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        if (scenes.empty() || scenes.back() != game.scene) {
            scenes.push_back(game.scene);
            if (game.scene == SCENE_TITLE && ++titles_seen == 2) break;
        }
        scripted::advance_clock(17);
        player_input(frame, ranking_frames);
        if (game.scene == SCENE_STAGE_INTRO) {
            const int before = scripted::record().presents;
            scripted::on_present([&, before](int presents) { banner_presents = presents - before; });
        }
        ASSERT_TRUE(run_frame_loop_pass()) << "frame " << frame;
        scripted::on_present(nullptr);
    }

    const std::vector<int> expected = {SCENE_TITLE,       SCENE_TUTORIAL,    SCENE_STAGE_INTRO, SCENE_PLAY,
                                       SCENE_STAGE_CLEAR, SCENE_STAGE_INTRO, SCENE_PLAY,        SCENE_STAGE_CLEAR,
                                       SCENE_STAGE_INTRO, SCENE_PLAY,        SCENE_STAGE_CLEAR, SCENE_RANKING,
                                       SCENE_TITLE};
    ASSERT_EQ(scenes, expected);
    EXPECT_EQ(banner_presents, 101) << "100 banner steps, then the frame loop shows the last position";
    EXPECT_EQ(ranking_frames, 583) << "the button took the first press it could";

    // The run's row is in the file, above the older rows of score 0.
    std::ifstream in("ranking/ranking.txt", std::ios::binary);
    std::string first_line;
    std::getline(in, first_line);
    EXPECT_EQ(first_line.rfind("WINNER ", 0), 0u) << first_line;
    EXPECT_EQ(first_line.back(), '\r');
    EXPECT_EQ(std::string(game.ranking[0].name), "WINNER");
    EXPECT_GT(game.ranking[0].score, 0) << "the run scored";

    // A new run is ready.
    EXPECT_EQ(game.life, 3);
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.entry_pending, 0);
}

}  // namespace
