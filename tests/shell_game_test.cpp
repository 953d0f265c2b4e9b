// Start-up in its order, the frame loop, shut-down and the exit statuses.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ranking_table_files.h"
#include "replay/replay_folder.h"
#include "shell/game.h"
#include "test_support.h"

namespace {

using Strings = std::vector<std::string>;

// The game runs in a folder of its own, with or without a ranking file.
class StartUpTest : public GameTest {
protected:
    // GameFolder makes its fresh folder the working directory, so the game's relative paths, such
    // as "ranking/ranking.txt", resolve inside it. It starts without a ranking file; a test that
    // needs one calls lay_down_ranking before start_up.
    void SetUp() override {
        GameTest::SetUp();
        folder_ = std::make_unique<GameFolder>();
    }
    // A replay is written on a thread of its own: it must land in the game
    // folder, not in whatever folder the tests run from afterwards.
    void TearDown() override {
        wait_for_replay_writes();
        // Going back to the earlier working directory and removing the folder has to come after
        // the wait above, while no replay is still being written.
        folder_.reset();
    }
    void lay_down_ranking() { write_bytes(folder_->ranking_file(), ten_rows_file()); }

    std::unique_ptr<GameFolder> folder_;
};

// Counts only Play calls for this one handle. It also takes -1, the handle of a sound that failed
// to load, to show that nothing tried to play it.
int sound_plays(int handle) {
    int plays = 0;
    for (const scripted::SoundCall& call : scripted::record().sounds)
        if (call.op == scripted::SoundOp::Play && call.handle == handle) ++plays;
    return plays;
}

}  // namespace

TEST_F(StartUpTest, ConfiguresOpensLoadsAndEntersTheTitleInOrder) {
    lay_down_ranking();
    scripted::queue_random({37, 412});  // R(100) for the enemy timer, then R(500) for the medic timer
    ASSERT_EQ(start_up(), 0);

    const scripted::Setup& setup = scripted::setup();
    // The whole sequence is compared, so an extra, missing or moved step fails. The window's
    // settings come before "init", the sender and the draw target after it.
    EXPECT_EQ(setup.order, (Strings{"window_mode", "graphics_mode", "background_colour", "caption", "instance_file",
                                    "init", "start_world_sending", "draw_target"}));
    EXPECT_EQ(setup.instance_file, "ranking/ranking.txt");
    EXPECT_EQ(setup.windowed, 1);
    EXPECT_EQ((std::vector<int>{setup.width, setup.height, setup.depth, setup.refresh}),
              (std::vector<int>{950, 600, 32, 60}));
    EXPECT_EQ((std::vector<int>{setup.background[0], setup.background[1], setup.background[2]}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(setup.caption, "Varnholt");
    EXPECT_EQ(setup.draw_target, -2);

    EXPECT_EQ(std::string(game.ranking_path), "ranking/ranking.txt");
    EXPECT_EQ(std::string(game.ranking[1].name), "BOB");
    EXPECT_EQ(game.high_score, 500);

    // "img/gunni.png" is loaded twice on purpose of this list: images[10] and images[11] get
    // separate handles, 5 and 6, in the check below.
    EXPECT_EQ(scripted::record().image_loads,
              (Strings{"img/teki1.png", "img/teki2.png", "img/teki3.png", "img/kibako2.png", "img/kibako3.png",
                       "img/gunni.png", "img/gunni.png", "img/bg.png"}));
    // The scripted machine numbers handles in load order.
    EXPECT_EQ((std::vector<int>{game.images[0], game.images[1], game.images[2], game.images[5], game.images[6],
                                game.images[10], game.images[11], game.bg_image}),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(scripted::record().sound_loads,
              (Strings{"sound/shot_1.mp3", "sound/title1.mp3", "sound/gamestart.mp3", "sound/bgm12.mp3",
                       "sound/bgm3.mp3", "sound/gameover.mp3", "sound/ranking.mp3", "sound/jikidamage.mp3"}));
    // Sounds are numbered from 0 on their own, apart from the pictures, so shot_sound and
    // images[0] are both 0.
    EXPECT_EQ((std::vector<int>{game.shot_sound, game.title_music, game.start_music, game.stage12_music,
                                game.stage3_music, game.game_over_sound, game.ranking_music, game.damage_sound}),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    EXPECT_EQ(scripted::random_requests(), (std::vector<int>{100, 500}));
    // Each timer is a fixed base plus its draw: 100 + 37 = 137 here and 500 + 412 = 912 for the
    // medic.
    EXPECT_EQ(game.enemy_timer, 137);
    EXPECT_EQ(game.medic_timer, 912);

    // The first frame's values, after enter_title.
    EXPECT_EQ(game.scene, SCENE_TITLE);
    EXPECT_EQ((std::vector<int>{game.life, game.stage, game.score, game.ammo[0], game.ammo[1], game.ammo[2],
                                game.reloads_left[0], game.reloads_left[1], game.stage_frames, game.entry_pending}),
              (std::vector<int>{3, 1, 0, 6, 12, 25, 10, 10, 0, 0}));
    // Entering the title already starts its music, although start_up has presented no frame yet
    // and leaves the session open.
    EXPECT_EQ(sound_plays(game.title_music), 1);
    EXPECT_EQ(scripted::record().presents, 0);
    EXPECT_EQ(setup.ends, 0);
}

TEST_F(StartUpTest, FreesEveryTargetAndBubbleSlot) {
    lay_down_ranking();
    // The slots are filled first, so the zeros found afterwards can only come from start_up.
    for (Target& target : game.targets) target.hp = 5;
    for (Bubble& bubble : game.bubbles) bubble.active = 1;
    scripted::queue_random({0, 0});
    ASSERT_EQ(start_up(), 0);
    for (const Target& target : game.targets) EXPECT_EQ(target.hp, 0);
    for (const Bubble& bubble : game.bubbles) EXPECT_EQ(bubble.active, 0);
}

TEST_F(StartUpTest, MissingPicturesAndSoundsAreAbsentAndStartUpGoesOn) {
    lay_down_ranking();
    scripted::set_missing_file("img/bg.png");
    scripted::set_missing_file("sound/title1.mp3");
    scripted::queue_random({100, 500});
    ASSERT_EQ(start_up(), 0);
    EXPECT_EQ(game.bg_image, -1);
    EXPECT_EQ(game.title_music, -1);
    // A failed load uses up no number: shot_1 takes 0, title1 fails, and gamestart gets 1.
    EXPECT_EQ(game.start_music, 1);  // the loads after a failed one go on
    EXPECT_EQ(sound_plays(game.title_music), 0);
    EXPECT_EQ(game.scene, SCENE_TITLE);
    // The queued draws are as large as the limits asked for, so the timers reach 100 + 100 and 500
    // + 500.
    EXPECT_EQ(game.enemy_timer, 200);
    EXPECT_EQ(game.medic_timer, 1000);
}

TEST_F(StartUpTest, AFailedInitEndsWithMinusOneHavingDoneNothingElse) {
    // With the ranking file in place, the failed init is the only thing that can stop this run.
    lay_down_ranking();
    scripted::fail_init(true);
    EXPECT_EQ(run_game(), -1);
    EXPECT_EQ(scripted::setup().order,
              (Strings{"window_mode", "graphics_mode", "background_colour", "caption", "instance_file", "init"}));
    // A session that never opened is not ended either, so "end" must not be called.
    EXPECT_EQ(scripted::setup().ends, 0);
    EXPECT_TRUE(scripted::record().image_loads.empty());
    EXPECT_TRUE(scripted::random_requests().empty());
    EXPECT_EQ(scripted::record().presents, 0);
    EXPECT_EQ(game.scene, 0);
}

namespace {
// Reported at exit inside the child of the missing-ranking test.
void report_loads_at_exit() {
    // The records live in the child's memory and vanish with it, so the counts go out through
    // stderr, which EXPECT_EXIT matches. An exit handler prints them because the game calls exit
    // itself and never returns to the test.
    std::fprintf(stderr, "inits %d, pictures %zu, sounds %zu\n", scripted::setup().inits,
                 scripted::record().image_loads.size(), scripted::record().sound_loads.size());
}
}  // namespace

TEST_F(StartUpTest, AMissingRankingFileEndsWithStatusOneRightAfterTheWindowOpens) {
    // One init with no pictures or sounds loaded places the ranking check between opening the
    // window and the first load. No ranking is laid down here.
    EXPECT_EXIT(
        {
            std::atexit(report_loads_at_exit);
            run_game();
        },
        ::testing::ExitedWithCode(1), "inits 1, pictures 0, sounds 0");
}

// ------------------------------------------------------------- frame loop

TEST_F(GameTest, ALoopPassClearsRunsTheSceneAndPresents) {
    for (int scene : {0, 8, -1}) {  // no frame function: the frame stays black
        // Each scene starts from empty records, so the counts below belong to a single pass.
        scripted::reset();
        game.scene = scene;
        EXPECT_TRUE(run_frame_loop_pass());
        ASSERT_EQ(scripted::record().draws.size(), 1u);
        EXPECT_EQ(scripted::record().draws[0].call, scripted::Call::Clear);
        EXPECT_EQ(scripted::record().presents, 1);
        EXPECT_EQ(scripted::record().pumps, 1);
    }
}

TEST_F(GameTest, ALoopPassEndsAfterPresentingWhenTheWindowClosesOrEscIsHeld) {
    game.scene = 0;
    scripted::close_window();
    // The pass still presents its frame before it reports the end, hence one present along with
    // the false result.
    EXPECT_FALSE(run_frame_loop_pass());
    EXPECT_EQ(scripted::record().presents, 1);

    // Starting over sets the counts back to zero, so the Esc case is measured by itself.
    scripted::reset();
    scripted::set_key(platform::KEY_ESC, true);
    EXPECT_FALSE(run_frame_loop_pass());
    EXPECT_EQ(scripted::record().presents, 1);
    EXPECT_EQ(scripted::record().pumps, 1);
}

TEST_F(StartUpTest, TheGameRunsUntilTheWindowClosesOrEscThenEndsWithStatusZero) {
    struct Case {
        const char* what;
        bool esc;  // Esc held from the hooked present on, or else the window closed
        int at_present;
    };
    const Case cases[] = {{"window closed in frame 3", false, 3},
                          {"Esc held in frame 5", true, 5},
                          {"Esc held from the first frame", true, 1}};
    lay_down_ranking();
    // One ranking file serves all three runs, while the scripted machine is reset before each. The
    // random numbers and the hook must therefore be set again after every reset.
    for (const Case& c : cases) {
        scripted::reset();
        // The two zeros go to the enemy and medic timers drawn during start-up; the seeded source
        // serves the draws after them.
        scripted::queue_random({0, 0});
        scripted::use_seeded_random(1);  // whatever the title screen draws
        // The hook runs at each present with the count so far and acts at the chosen one only. It
        // holds `c` by reference, which stays valid through the run_game call in the same pass.
        scripted::on_present([&c](int presents) {
            if (presents != c.at_present) return;
            if (c.esc)
                scripted::set_key(platform::KEY_ESC, true);
            else
                scripted::close_window();
        });
        EXPECT_EQ(run_game(), 0) << c.what;
        // The frame in which the end is asked for is the last: closing at present 3 gives exactly
        // 3 presents, not a fourth.
        EXPECT_EQ(scripted::record().presents, c.at_present) << c.what;
        EXPECT_EQ(scripted::setup().ends, 1) << c.what;
        // The session ends as the game's: settings saved, sender stopped, window closed.
        const Strings& order = scripted::setup().order;
        // This must stop the test when it fails, since `end() - 3` below would otherwise reach
        // before the start of a shorter list.
        ASSERT_GE(order.size(), 3u) << c.what;
        EXPECT_EQ(Strings(order.end() - 3, order.end()), (Strings{"save_settings", "stop_world_sending", "end"}))
            << c.what;
    }
}
