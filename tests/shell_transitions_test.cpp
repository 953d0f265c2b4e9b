// The seven transitions: what each sets, which sounds it asks about, stops
// and starts, in which order, and the scene it leaves.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/transitions.h"
#include "ranking_table_files.h"
#include "test_support.h"

namespace {

// Six sounds loaded as start-up would, named for reading the record.
class TransitionTest : public GameTest {
protected:
    // Also called by hand for each row of the transition table, so it must rebuild everything from
    // scratch. Only six sounds are loaded: shot_sound and damage_sound stay 0, which is the title
    // music's handle too, so a call on either would show up as "title".
    void SetUp() override {
        GameTest::SetUp();
        game.title_music = load("title");
        game.start_music = load("start");
        game.stage12_music = load("stage12");
        game.stage3_music = load("stage3");
        game.game_over_sound = load("gameover");
        game.ranking_music = load("ranking");
        // A value that no test here expects, so a transition that forgot to set the scene would
        // fail its check.
        game.scene = 99;
        file_ = folder_.path() / "ranking.txt";
        write_bytes(file_, ten_rows_file());
        // The path is absolute, so these tests need no change of working directory. Nothing is
        // read yet: the table in `game` stays empty until enter_ranking opens this path.
        std::snprintf(game.ranking_path, PATH_BYTES, "%s", file_.c_str());
    }

    // Loads through the platform like start-up does, and remembers the name under the handle it
    // got, so that sound_calls can print words instead of numbers.
    int load(const std::string& name) {
        int handle = platform::load_sound(("sound/" + name + ".mp3").c_str(), 3, -1);
        names_[handle] = name;
        return handle;
    }

    // Marks the sounds as playing, then clears the record so that only the transition's own calls
    // are compared. Clearing the record keeps the loaded sounds and their playing state, which a
    // full reset would not.
    void playing(std::initializer_list<int> sounds) {
        for (int sound : sounds) scripted::set_sound_playing(sound, true);
        scripted::clear_record();
    }

    // The sound calls as "title?1 stop:title start?0 loop:start once:gameover".
    std::string sound_calls() {
        std::string text;
        for (const scripted::SoundCall& call : scripted::record().sounds) {
            if (!text.empty()) text += ' ';
            // A handle that was never loaded is printed as its number, so a question about a
            // failed sound reads "-1?-1".
            std::string name = names_.count(call.handle) ? names_[call.handle] : std::to_string(call.handle);
            switch (call.op) {
            case scripted::SoundOp::IsPlaying: text += name + "?" + std::to_string(call.result); break;
            case scripted::SoundOp::Stop: text += "stop:" + name; break;
            case scripted::SoundOp::Play:
                // Type 3 prints as a loop and type 1 as a single play; another type gives
                // "play?:", which no expected text contains. A restart value other than 1 is
                // marked as well, so each plain "loop:" or "once:" also asserts a restart from the
                // beginning.
                text += (call.play_type == 3 ? "loop:" : call.play_type == 1 ? "once:" : "play?:") + name;
                if (call.restart != 1) text += "(no restart)";
                break;
            }
        }
        return text;
    }

    std::map<int, std::string> names_;
    TempFolder folder_;
    std::filesystem::path file_;
};

}  // namespace

TEST_F(TransitionTest, EachTransitionCuesItsSoundsInOrderAndSetsItsScene) {
    using Sound = std::int32_t GameState::*;
    struct Case {
        const char* what;
        int stage;
        // Pointers to members, not handles, because the table is built before SetUp runs again for
        // each row; the handle is looked up in `game` only afterwards.
        std::vector<Sound> playing;  // sounds already playing before the transition
        void (*transition)();
        const char* sounds;
        int scene;
        // The cursor requests in order, 1 for show. Empty means that the transition makes none,
        // not that the cursor is hidden.
        std::vector<int> cursor;
    };
    // Read each text as question and answer: "?1" on a sound to be silenced is followed by its
    // stop, and "?0" on the sound to be started by its play. For example, entering play in stage 3
    // finds the start music on, stops it, finds stage3 off and loops it.
    const Case cases[] = {
        {"title from the ranking",
         1,
         {&GameState::ranking_music},
         enter_title,
         "ranking?1 stop:ranking title?0 loop:title",
         SCENE_TITLE,
         {}},
        {"title at start-up", 1, {}, enter_title, "ranking?0 title?0 loop:title", SCENE_TITLE, {}},
        {"tutorial: the title music goes on", 1, {&GameState::title_music}, enter_tutorial, "", SCENE_TUTORIAL, {1}},
        {"stage intro from the tutorial",
         1,
         {&GameState::title_music},
         enter_stage_intro,
         "title?1 stop:title stage12?0 stage3?0 start?0 loop:start",
         SCENE_STAGE_INTRO,
         {}},
        {"stage intro after stage 2",
         3,
         {&GameState::stage12_music},
         enter_stage_intro,
         "title?0 stage12?1 stop:stage12 stage3?0 start?0 loop:start",
         SCENE_STAGE_INTRO,
         {}},
        {"play in stage 1",
         1,
         {&GameState::start_music},
         enter_play,
         "start?1 stop:start stage12?0 loop:stage12",
         SCENE_PLAY,
         {}},
        {"play in stage 2",
         2,
         {&GameState::start_music},
         enter_play,
         "start?1 stop:start stage12?0 loop:stage12",
         SCENE_PLAY,
         {}},
        {"play in stage 3",
         3,
         {&GameState::start_music},
         enter_play,
         "start?1 stop:start stage3?0 loop:stage3",
         SCENE_PLAY,
         {}},
        {"game over in stage 1",
         1,
         {&GameState::stage12_music},
         enter_game_over,
         "stage12?1 stop:stage12 stage3?0 gameover?0 once:gameover",
         SCENE_GAME_OVER,
         {1}},
        {"game over in stage 3",
         3,
         {&GameState::stage3_music},
         enter_game_over,
         "stage12?0 stage3?1 stop:stage3 gameover?0 once:gameover",
         SCENE_GAME_OVER,
         {1}},
        {"stage clear: the stage music goes on",
         1,
         {&GameState::stage12_music},
         enter_stage_clear,
         "",
         SCENE_STAGE_CLEAR,
         {1}},
        {"ranking from the title",
         1,
         {&GameState::title_music},
         enter_ranking,
         "title?1 stop:title stage3?0 ranking?0 loop:ranking",
         SCENE_RANKING,
         {1}},
        {"ranking from game over: the game over sound plays on",
         2,
         {&GameState::game_over_sound},
         enter_ranking,
         "title?0 stage3?0 ranking?0 loop:ranking",
         SCENE_RANKING,
         {1}},
        {"ranking after stage 3",
         3,
         {&GameState::stage3_music},
         enter_ranking,
         "title?0 stage3?1 stop:stage3 ranking?0 loop:ranking",
         SCENE_RANKING,
         {1}},
    };
    for (const Case& c : cases) {
        names_.clear();
        // Wipes the state left by the previous row and loads the sounds again. names_ is cleared
        // first so that it holds only this row's handles.
        SetUp();
        game.stage = c.stage;
        for (Sound sound : c.playing) scripted::set_sound_playing(game.*sound, true);
        scripted::clear_record();
        c.transition();
        EXPECT_EQ(sound_calls(), c.sounds) << c.what;
        EXPECT_EQ(game.scene, c.scene) << c.what;
        EXPECT_EQ(scripted::record().cursor_requests, c.cursor) << c.what;
    }
}

// Only an answer of 1 leads to a stop: the failed sound answers -1 and is left alone. The title
// music answers 1, so it is not started again and plays on without a jump back to its beginning.
TEST_F(TransitionTest, ASoundAlreadyPlayingGoesOnAndAFailedOneIsLeftAlone) {
    playing({game.title_music});
    game.ranking_music = -1;  // its file failed to load
    enter_title();
    EXPECT_EQ(sound_calls(), "-1?-1 title?1");
}

TEST_F(TransitionTest, EnterTitleResetsTheRunAndKeepsWhatCarriesOver) {
    // Every field starts at a value different from its reset value, so a forgotten reset shows,
    // and the carried-over ones are non-zero, so a reset too many shows as well.
    game.entry_pending = 1;
    game.life = 0;
    game.stage = 3;
    game.score = 12345;
    game.ammo[0] = game.ammo[1] = game.ammo[2] = 0;
    game.reloads_left[0] = game.reloads_left[1] = 2;
    game.stage_frames = 1800;
    game.weapon = 2;
    game.enemy_timer = 17;
    game.medic_timer = 401;
    game.high_score = 900;
    game.reload_started_ms = 123456;  // a reload just before the run ended still locks the next one out
    game.autofire_count = 5;          // weapon 3's count runs on across runs
    game.click_latch = 1;             // the last click not yet let go
    game.damage_flash = 4;
    game.bubbles[0] = Bubble{1, 40, 50, 0, -1, 120, 2, 7, true};
    game.bubbles[199].active = 1;
    enter_title();
    EXPECT_EQ((std::vector<int>{game.entry_pending, game.life, game.stage, game.score, game.ammo[0], game.ammo[1],
                                game.ammo[2], game.reloads_left[0], game.reloads_left[1], game.stage_frames}),
              (std::vector<int>{0, 3, 1, 0, 6, 12, 25, 10, 10, 0}));
    EXPECT_EQ(game.bubbles[0].active, 0);
    EXPECT_EQ(game.bubbles[0].y, 50);  // a freed slot keeps its other fields
    EXPECT_EQ(game.bubbles[199].active, 0);
    EXPECT_EQ((std::vector<int>{game.weapon, game.enemy_timer, game.medic_timer, game.high_score,
                                game.reload_started_ms, game.autofire_count, game.click_latch, game.damage_flash}),
              (std::vector<int>{2, 17, 401, 900, 123456, 5, 1, 4}));
}

TEST_F(TransitionTest, EnterStageIntroFreesTargetsButKeepsTheirHitFlashAndClearsTheNotices) {
    // All slots are in use with a hit flash of 9. Freeing one zeroes hp and grow_count and leaves
    // the flash and position in place, so code that takes over a slot cannot count on finding
    // those cleared.
    for (Target& target : game.targets) target = Target{KIND_ENEMY2, 3, 100, 120, 40, 250, 9};
    game.notice_w2 = game.notice_w3 = game.notice_life = 30;
    game.stage = 2;
    game.stage_frames = 0;
    game.life = 2;
    enter_stage_intro();
    for (const Target& target : game.targets) {
        EXPECT_EQ(target.hp, 0);
        EXPECT_EQ(target.grow_count, 0);
        EXPECT_EQ(target.hit_flash, 9);
        EXPECT_EQ(target.x, 100);
    }
    // The three notices drop from 30 to 0, while stage and life keep their 2: those belong to the
    // run, and enter_title is what resets them.
    EXPECT_EQ((std::vector<int>{game.notice_w2, game.notice_w3, game.notice_life, game.stage, game.life}),
              (std::vector<int>{0, 0, 0, 2, 2}));
}

TEST_F(TransitionTest, TheOtherTransitionsSetTheFieldsTheirScenesStartFrom) {
    game.entry_pending = 0;
    enter_play();
    // The counterpart of enter_title, which puts this flag back to 0.
    EXPECT_EQ(game.entry_pending, 1);

    game.clear_delay = 0;
    enter_stage_clear();
    EXPECT_EQ(game.clear_delay, 50);

    game.ranking_fade = 4800;
    game.bubbles[3].active = 1;
    enter_ranking();
    EXPECT_EQ(game.ranking_fade, 0);
    EXPECT_EQ(game.bubbles[3].active, 0);
    // SetUp only wrote the file and set its path, so the first and tenth rows can hold these
    // values only if enter_ranking itself loaded them.
    EXPECT_EQ(std::string(game.ranking[0].name), "ななしさん");  // read the file again
    EXPECT_EQ(game.ranking[9].score, 50);
}

TEST_F(TransitionTest, EnterRankingEndsWithStatusOneWhenTheFileIsGone) {
    std::filesystem::remove(file_);
    // The exit happens in a child process, so the fixture and its folder survive here. The empty
    // pattern accepts whatever is printed to stderr.
    EXPECT_EXIT(enter_ranking(), ::testing::ExitedWithCode(1), "");
}

TEST_F(TransitionTest, GameOverAndStageClearInOneFrameShowStageClearWithTheGameOverSound) {
    game.stage = 3;
    playing({game.stage3_music});
    // The order matters: the later call decides the scene. enter_game_over has by then stopped the
    // stage music and started its own sound, and enter_stage_clear touches no sound, so that one
    // plays on. Both ask for the cursor, hence two requests.
    enter_game_over();
    enter_stage_clear();
    EXPECT_EQ(game.scene, SCENE_STAGE_CLEAR);
    EXPECT_EQ(game.clear_delay, 50);
    EXPECT_EQ(platform::is_sound_playing(game.game_over_sound), 1);
    EXPECT_EQ(platform::is_sound_playing(game.stage3_music), 0);
    EXPECT_EQ(scripted::record().cursor_requests, (std::vector<int>{1, 1}));
}

TEST_F(TransitionTest, StageOneMusicStopsAtTheNextIntroAndRestartsWithStageTwo) {
    game.stage = 1;
    enter_stage_intro();
    enter_play();
    enter_stage_clear();
    // The test moves the stage on by hand between the two transitions. Stages 1 and 2 share one
    // piece of music, which is still playing at this point.
    ++game.stage;
    // Drops the calls of stage 1 but not the playing state, so the next intro finds stage12 on and
    // stops it. enter_play then gets "stage12?0" and starts it afresh, instead of letting it run
    // on from stage 1.
    scripted::clear_record();
    enter_stage_intro();
    enter_play();
    EXPECT_EQ(sound_calls(),
              "title?0 stage12?1 stop:stage12 stage3?0 start?0 loop:start start?1 stop:start stage12?0 loop:stage12");
}
