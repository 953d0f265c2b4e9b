// A whole run through the real start-up and frame loop: the title, the
// tutorial, three stages with their banners and stage clear screens, the name
// entry and the ranking board, and back to the title.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screens_support.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;

// Runs the test in a folder of its own that holds "ranking/ranking.txt", as
// the game expects it in its working directory.
class FullRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_world();
        previous_ = fs::current_path();
        folder_ = fs::path(::testing::TempDir()) / "varnholt_full_run";
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "ranking");
        std::ofstream out(folder_ / "ranking" / "ranking.txt", std::ios::binary);
        for (int i = 0; i < 10; ++i) out << "NPC" << i << " 0\r\n";
        out.close();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    fs::path previous_, folder_;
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

TEST_F(FullRunTest, TitleToThreeStagesToTheRankingAndBackToTheTitle) {
    scripted::use_seeded_random(20261215);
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
        scripted::set_key(platform::KEY_S, false);
        switch (game.scene) {
        case SCENE_TITLE:  // press "スタート"
            scripted::set_mouse(350, 315);
            scripted::set_buttons(platform::MOUSE_LEFT);
            break;
        case SCENE_TUTORIAL:
            scripted::set_buttons(0);
            scripted::set_key(platform::KEY_S, true);
            break;
        case SCENE_STAGE_INTRO: {
            const int before = scripted::record().presents;
            scripted::on_present([&, before](int presents) { banner_presents = presents - before; });
            break;
        }
        case SCENE_PLAY: play_hand(frame); break;
        case SCENE_STAGE_CLEAR: scripted::set_buttons(platform::MOUSE_LEFT); break;
        case SCENE_GAME_OVER: scripted::set_key(platform::KEY_A, true); break;
        case SCENE_RANKING:  // wait for the board, then press "タイトルへ"
            ++ranking_frames;
            scripted::set_mouse(850, 50);
            scripted::set_buttons(ranking_frames >= 583 ? platform::MOUSE_LEFT : 0);
            break;
        }
        ASSERT_TRUE(run_frame_loop_pass()) << "frame " << frame;
        scripted::on_present(nullptr);
    }

    const std::vector<int> expected = {SCENE_TITLE,       SCENE_TUTORIAL, SCENE_STAGE_INTRO, SCENE_PLAY,
                                       SCENE_STAGE_CLEAR, SCENE_STAGE_INTRO, SCENE_PLAY,     SCENE_STAGE_CLEAR,
                                       SCENE_STAGE_INTRO, SCENE_PLAY,     SCENE_STAGE_CLEAR, SCENE_RANKING,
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
