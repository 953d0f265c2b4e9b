// Replays: a run recorded at the platform door plays again to the same
// state, a replay that no longer matches the game is caught, and damaged
// files are refused.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/run_tape.h"
#include "game/state_image.h"
#include "game/transitions.h"
#include "replay/chance.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/tape.h"
#include "screens_support.h"
#include "shell/game.h"
#include "shell/replays.h"
#include "shell/verify.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// How play_run plays (see there).
struct Hand {
    bool untaped = false;
    std::function<void()> forge;
    bool idle = false;
    int clock_start = 0;  // the clock at start-up, ms
};

// Runs each test in a folder of its own holding "ranking/ranking.txt"; the
// replays go to "replays" there.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_world();
        std::string ranking;
        for (int i = 0; i < 10; ++i)
            ranking += "NPC" + std::to_string(i) + " " + std::to_string(100 * (10 - i)) + "\r\n";
        game_folder_ = std::make_unique<GameFolder>(ranking);
        folder_ = game_folder_->path();
    }
    // A replay is written on a thread of its own: it must land in the game
    // folder, not in whatever folder the tests run from afterwards.
    void TearDown() override {
        wait_for_replay_writes();
        game_folder_.reset();
    }

    std::vector<fs::path> replays() const {
        wait_for_replay_writes();  // they are written off the frame loop
        std::vector<fs::path> found;
        if (fs::exists(folder_ / "replays"))
            for (const auto& entry : fs::directory_iterator(folder_ / "replays")) found.push_back(entry.path());
        return found;
    }

    // Plays from the title through the tutorial into a run, with a hand that
    // shoots the first live target. `last_scene` ends the loop (Esc) when
    // first reached after `frames_in_it` frames in it; SCENE_TITLE plays the
    // whole run to the title again. `untaped`: the tape the S key starts is
    // stopped at once, and the run plays on unrecorded. `forge` changes the
    // state in the tutorial just before the S key (a modified game); `idle`
    // plays a hand that never shoots.
    void play_run(int last_scene, int frames_in_it, const Hand& hand = Hand{}) {
        const bool untaped = hand.untaped;
        scripted::set_clock(hand.clock_start);
        scripted::use_seeded_random(4711);
        scripted::queue_text_input("WINNER");
        ASSERT_EQ(start_up(), 0);
        int titles = 0;
        int in_last = 0;
        int ranking_frames = 0;
        constexpr int FRAMES = 20000;
        for (int frame = 0; frame < FRAMES; ++frame) {
            scripted::advance_clock(16 + frame % 2);
            scripted::set_key(platform::KEY_S, false);
            scripted::set_buttons(0);
            if (game.scene == last_scene && last_scene != SCENE_TITLE && ++in_last > frames_in_it)
                scripted::set_key(platform::KEY_ESC, true);
            switch (game.scene) {
            case SCENE_TITLE:
                if (++titles > 1 && last_scene == SCENE_TITLE) frame = FRAMES;  // the run is over
                scripted::set_mouse(350, 315);
                scripted::set_buttons(platform::MOUSE_LEFT);
                break;
            case SCENE_TUTORIAL:
                if (hand.forge) hand.forge();
                scripted::set_key(platform::KEY_S, true);
                break;
            case SCENE_PLAY:
                if (hand.idle) break;
                for (const Target& t : game.targets) {
                    if (t.hp < 1) continue;
                    scripted::set_mouse(t.x + t.size / 2, t.y + t.size / 2);
                    if (frame % 2 == 0) scripted::set_buttons(platform::MOUSE_LEFT);
                    break;
                }
                if (game.ammo[game.weapon] == 0) scripted::set_buttons(platform::MOUSE_RIGHT);
                if (frame % 400 == 0) scripted::add_wheel(frame % 800 == 0 ? 1 : -1);
                break;
            case SCENE_STAGE_CLEAR: scripted::set_buttons(platform::MOUSE_LEFT); break;
            case SCENE_GAME_OVER: scripted::set_key(platform::KEY_A, true); break;
            case SCENE_RANKING:
                scripted::set_mouse(850, 50);
                if (++ranking_frames >= 583) scripted::set_buttons(platform::MOUSE_LEFT);
                break;
            }
            if (frame == FRAMES || !run_frame_loop_pass()) break;
            if (untaped && tape::recording()) tape::stop_recording();
        }
        end_run_tape();  // the program ends
        platform::end();
    }

    // verify_replay's exit status, with its one line of output.
    int verify(const fs::path& path, std::string* line) {
        reset_world();
        ::testing::internal::CaptureStdout();
        const int status = verify_replay(path.c_str());
        *line = ::testing::internal::GetCapturedStdout();
        return status;
    }

    std::unique_ptr<GameFolder> game_folder_;
    fs::path folder_;
};

TEST_F(ReplayTest, AWholeRunIsRecordedAndVerifiesWithoutReadingOrWritingAFile) {
    const std::string ranking_before = read_bytes(folder_ / "ranking" / "ranking.txt");
    play_run(SCENE_TITLE, 0);
    const std::vector<fs::path> saved = replays();
    ASSERT_EQ(saved.size(), 1u);
    const std::string ranking_after_run = read_bytes(folder_ / "ranking" / "ranking.txt");
    ASSERT_NE(ranking_after_run, ranking_before) << "the run's row was written";

    const std::string bytes = read_bytes(saved[0]);
    Replay replay;
    ASSERT_EQ(decode_replay(bytes.data(), bytes.size(), &replay), ReplayRead::OK);
    EXPECT_EQ(replay.stages, 3);
    EXPECT_GT(replay.score, 0);
    EXPECT_EQ(replay.name, "WINNER");
    EXPECT_EQ(replay.ranking, ranking_before) << "the ranking as it stood when the run began";
    EXPECT_EQ(saved[0].filename().string(), replay_file_name(replay.date, replay.score));
    EXPECT_LT(bytes.size(), 32u * 1024u) << "a whole run in at most 32 KB";

    // The ranking file is gone: the replay reads it from its tape, and
    // writes nothing.
    fs::remove(folder_ / "ranking" / "ranking.txt");
    std::string line;
    EXPECT_EQ(verify(saved[0], &line), 0) << line;
    EXPECT_NE(line.find("score " + std::to_string(replay.score) + ", stages 3, ok, eligible"), std::string::npos)
        << line;
    EXPECT_FALSE(fs::exists(folder_ / "ranking" / "ranking.txt"));
    EXPECT_EQ(replays().size(), 1u);

    // Another spawn timer at the start: the game asks for other things, and
    // the replay departs.
    std::string start = replay.start_state;
    constexpr std::size_t ENEMY_TIMER_AT = 13 * 4 + 2;  // thirteen 32-bit fields, two bytes
    start[ENEMY_TIMER_AT] = static_cast<char>(start[ENEMY_TIMER_AT] + 1);
    replay.start_state = start;
    write_bytes(folder_ / "tampered.replay", encode_replay(replay));
    EXPECT_EQ(verify(folder_ / "tampered.replay", &line), 1) << line;
    EXPECT_NE(line.find("departed at frame"), std::string::npos) << line;
}

// What a run came to, seen from outside the game: every R(n) asked, where
// the generator ended, every draw made, and the state at the end.
struct RunTrace {
    std::vector<int> asked;
    std::uint64_t generator = 0;
    std::uint32_t drawn = 2166136261u;  // FNV-1a of every draw call's kind, place and text
    int presents = 0;
    std::string state;
};

RunTrace trace_of_run() {
    RunTrace trace;
    trace.asked = scripted::random_requests();
    trace.generator = chance::game_generator().state;
    for (const scripted::DrawCall& draw : scripted::record().draws) {
        std::string key = std::to_string(static_cast<int>(draw.call)) + "," + std::to_string(draw.x1) + "," +
                          std::to_string(draw.y1) + "," + std::to_string(draw.x2) + "," + std::to_string(draw.y2) +
                          "," + draw.text;
        for (char c : key) trace.drawn = (trace.drawn ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    trace.presents = scripted::record().presents;
    trace.state = state_image();
    return trace;
}

TEST_F(ReplayTest, TapingIsTransparentTheSameRunUnrecordedDrawsAndEndsAlike) {
    play_run(SCENE_TITLE, 0);
    const RunTrace taped = trace_of_run();
    ASSERT_EQ(replays().size(), 1u);
    TearDown();
    SetUp();  // the same folder and ranking afresh, a fresh machine
    Hand hand;
    hand.untaped = true;
    play_run(SCENE_TITLE, 0, hand);
    const RunTrace untaped = trace_of_run();
    EXPECT_TRUE(replays().empty()) << "the run was not recorded";
    EXPECT_GT(taped.asked.size(), 100u);
    EXPECT_EQ(untaped.asked, taped.asked) << "the same draws asked";
    EXPECT_EQ(untaped.generator, taped.generator) << "the same draws made";
    EXPECT_EQ(untaped.drawn, taped.drawn) << "the same answers, so the same pictures";
    EXPECT_EQ(untaped.presents, taped.presents);
    EXPECT_EQ(untaped.state, taped.state) << "the same final state";
}

TEST_F(ReplayTest, ARunEndedByTheProgramMidStageIsKeptAndVerifies) {
    play_run(SCENE_PLAY, 200);
    const std::vector<fs::path> saved = replays();
    ASSERT_EQ(saved.size(), 1u);
    std::string line;
    EXPECT_EQ(verify(saved[0], &line), 0) << line;
    EXPECT_NE(line.find("stages 1, ok, eligible"), std::string::npos) << line;
}

TEST_F(ReplayTest, AReplayThatCannotBeWrittenCostsOneLineAndNothingElse) {
    write_bytes(folder_ / "replays", "a file where the folder would be");
    const std::string ranking_before = read_bytes(folder_ / "ranking" / "ranking.txt");
    ::testing::internal::CaptureStderr();
    play_run(SCENE_TITLE, 0);
    wait_for_replay_writes();  // the line comes from the replay folder's thread
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the replay could not be written"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(read_bytes(folder_ / "ranking" / "ranking.txt"), ranking_before) << "the ranking is written as ever";
    EXPECT_EQ(read_bytes(folder_ / "replays"), "a file where the folder would be");
}

TEST_F(ReplayTest, FilesThatAreNotReplaysEndWithStatusTwo) {
    Replay replay;
    replay.score = 1200;
    replay.stages = 2;
    replay.name = "NAME";
    replay.ranking = "A 1\r\n";
    replay.start_state = std::string(300, 'S');
    replay.tape = std::string(5000, '\x08');
    const std::string good = encode_replay(replay);
    Replay back;
    ASSERT_EQ(decode_replay(good.data(), good.size(), &back), ReplayRead::OK);
    EXPECT_EQ(back.score, 1200);
    EXPECT_EQ(back.name, "NAME");
    EXPECT_EQ(back.start_state, replay.start_state);
    EXPECT_EQ(back.tape, replay.tape);

    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_NE(decode_replay(good.data(), cut, &back), ReplayRead::OK) << "cut at " << cut;
    std::string newer = good;
    newer[8] = static_cast<char>(REPLAY_FORMAT_VERSION + 1);
    std::string corrupt = good;
    corrupt[good.size() - 2] ^= 0x55;  // the packed part's own checksum
    const struct {
        std::string bytes;
        ReplayRead read;
    } cases[] = {
        {"RANKING 1\r\n", ReplayRead::NOT_A_REPLAY},
        {newer, ReplayRead::NEWER_FORMAT},
        {good.substr(0, good.size() - 1), ReplayRead::TRUNCATED},
        {corrupt, ReplayRead::CORRUPT},
        {good + "x", ReplayRead::CORRUPT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_replay(c.bytes.data(), c.bytes.size(), &back), c.read) << replay_read_reason(c.read);
        write_bytes(folder_ / "bad.replay", c.bytes);
        std::string line;
        EXPECT_EQ(verify(folder_ / "bad.replay", &line), 2) << replay_read_reason(c.read);
    }
    // A replay whose start state the game could not have made.
    write_bytes(folder_ / "bad.replay", good);
    std::string line;
    EXPECT_EQ(verify(folder_ / "bad.replay", &line), 2);
    EXPECT_EQ(verify(folder_ / "missing.replay", &line), 2);
}

// The writer and the reader keep one limit: a replay packed to the limit is
// written and read, one byte more is never written, and a run whose tape
// reaches it stops being recorded, with one line, and plays on.
TEST_F(ReplayTest, TheWriterAndTheReaderAgreeOnOneLimit) {
    Replay replay;
    replay.start_state = std::string(64, 'S');
    replay.tape = std::string(REPLAY_MAX_PACKED_BYTES - 4 - 64 - REPLAY_GENERATOR_BYTES, '\x08');
    const std::string at_limit = encode_replay(replay);
    ASSERT_FALSE(at_limit.empty());
    Replay back;
    EXPECT_EQ(decode_replay(at_limit.data(), at_limit.size(), &back), ReplayRead::OK);
    EXPECT_EQ(back.tape.size(), replay.tape.size());
    replay.tape += '\x08';
    EXPECT_TRUE(encode_replay(replay).empty()) << "one byte past the limit is never written";

    platform::begin_run_tape(std::string(64, 'S'), "", "ranking/ranking.txt");
    // The clock swings between two values so that each entry is a few bytes
    // and no value grows past what an int holds.
    for (int i = 0; tape::length() < REPLAY_MAX_PACKED_BYTES; ++i) tape::number(tape::CLOCK, (i % 2) * 1000000);
    ::testing::internal::CaptureStderr();
    platform::end_tape_frame();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("longer than a replay holds"), std::string::npos) << said;
    EXPECT_EQ(platform::run_taped(), 0) << "the run plays on unrecorded";
    const platform::RunSummary summary{0, 1, ""};
    platform::end_run_tape(0, summary, nullptr, 0);
    EXPECT_TRUE(replays().empty());
}

TEST_F(ReplayTest, TheTapeDepartsAtAQuestionItDoesNotHold) {
    tape::start_recording();
    EXPECT_EQ(tape::asked(tape::RANDOM, 10, 7), 7);
    EXPECT_EQ(tape::number(tape::CLOCK, 1000), 1000);
    EXPECT_EQ(tape::number(tape::CLOCK, 1017), 1017);
    const std::string bytes = tape::stop_recording();

    tape::start_playing(bytes);
    EXPECT_EQ(tape::asked(tape::RANDOM, 10, 0), 7);
    EXPECT_EQ(tape::number(tape::CLOCK, 0), 1000);
    EXPECT_EQ(tape::number(tape::CLOCK, 0), 1017);
    EXPECT_FALSE(tape::departed());
    EXPECT_TRUE(tape::exhausted());
    EXPECT_EQ(tape::number(tape::CLOCK, 0), 0) << "past the end";
    EXPECT_TRUE(tape::departed());

    tape::start_playing(bytes);
    EXPECT_EQ(tape::asked(tape::RANDOM, 9, 0), 0) << "R(9) where R(10) was drawn";
    EXPECT_TRUE(tape::departed());
    tape::start_playing(bytes);
    EXPECT_EQ(tape::number(tape::BUTTONS, 0), 0) << "the buttons where R(10) was drawn";
    EXPECT_TRUE(tape::departed());
    tape::stop_playing();
}

TEST_F(ReplayTest, TheNewestHundredAndTheRankedScoresAreKept) {
    fs::create_directories("replays");
    for (int i = 0; i < 110; ++i) write_bytes(fs::path("replays") / replay_file_name(1000000 + i * 60, i), "x");
    write_bytes("replays/notes.txt", "kept");
    const int ranked[] = {3, 5, 200};
    keep_replays("replays", ranked, 3);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("replays")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 103u) << "100 newest, scores 3 and 5, and the other file";
    EXPECT_TRUE(fs::exists(fs::path("replays") / replay_file_name(1000000 + 3 * 60, 3)));
    EXPECT_FALSE(fs::exists(fs::path("replays") / replay_file_name(1000000 + 4 * 60, 4)));
    EXPECT_TRUE(fs::exists(fs::path("replays") / replay_file_name(1000000 + 10 * 60, 10)));
}

// A clock that was once ahead left 110 replays whose names sort after
// today's, and a player keeps files of their own beside them: the run just
// played stays, and so does every name the game did not make.
TEST_F(ReplayTest, PruningKeepsTheRunJustPlayedAndTouchesOnlyTheGamesNames) {
    fs::create_directories("replays");
    const std::int64_t ahead = 4102444800;  // 2100-01-01
    for (int i = 0; i < 110; ++i) write_bytes(fs::path("replays") / replay_file_name(ahead + i * 60, 7), "x");
    const char* players_own[] = {"0-keep-me.replay", "zz.replay", "20261216-084113-14100-mine.replay",
                                 "2026121-084113-14100.replay", "20261216-084113-.replay"};
    for (const char* name : players_own) write_bytes(fs::path("replays") / name, "mine");
    const std::string newest = replay_file_name(1765800000, 4200);  // today's run: its name sorts first
    write_bytes(fs::path("replays") / newest, "the run just played");
    const int ranked[] = {9999};
    keep_replays("replays", ranked, 1, newest);
    EXPECT_TRUE(fs::exists(fs::path("replays") / newest));
    for (const char* name : players_own) EXPECT_TRUE(fs::exists(fs::path("replays") / name)) << name;
    int games = 0;
    for (const auto& entry : fs::directory_iterator("replays"))
        games += entry.path().filename().string().compare(0, 3, "210") == 0 ? 1 : 0;
    EXPECT_EQ(games, KEPT_NEWEST - 1) << "the run just played counts among the newest hundred";
    EXPECT_FALSE(fs::exists(fs::path("replays") / replay_file_name(ahead, 7))) << "the oldest went";
}

TEST_F(ReplayTest, AStateImageRoundTripsAndImpossibleStatesAreRefused) {
    game.scene = SCENE_PLAY;
    game.stage = 2;
    game.targets[3] = Target{KIND_MEDIC_LEFT, 1, 400, 120, 50, 0, 2};
    game.bubbles[7].popping = true;
    const std::string image = state_image();
    const std::uint32_t checksum = state_checksum();
    game.shot_sound = 42;  // a handle of this process
    game.targets[3].x = 0;
    EXPECT_NE(state_checksum(), checksum);
    ASSERT_TRUE(restore_state_image(image));
    EXPECT_EQ(state_checksum(), checksum);
    EXPECT_EQ(game.targets[3].x, 400);
    EXPECT_EQ(game.shot_sound, 42) << "handles are not in the image";

    game.targets[3].kind = 7;  // no such kind: would index past the pictures
    const std::string bad_kind = state_image();
    game.targets[3].kind = KIND_MEDIC_LEFT;
    game.stage = 0;
    const std::string bad_stage = state_image();
    game.stage = 2;
    for (const std::string& bad : {bad_kind, bad_stage, image.substr(1), image + "x"}) {
        EXPECT_FALSE(restore_state_image(bad));
        EXPECT_EQ(state_checksum(), checksum) << "the state is left as it was";
    }
}

// What the golden three-stage run holds, seen frame by frame as it plays.
struct RunSeen {
    bool weapons[3] = {};
    int medics = 0;  // life notices started: a medic shot
    int crates = 0;  // reload notices started: a crate shot
    bool cleared_stage_3 = false;
    bool ended = false;
};

TEST(GoldenReplay, TheThreeStageRunHasMedicsCratesEveryWeaponAndAJapaneseName) {
    reset_world();
    const std::string path = std::string(VARNHOLT_SOURCE_DIR) + "/tests/replays/three-stages.replay";
    std::string start;
    ASSERT_EQ(platform::open_replay(path.c_str(), platform::REPLAY_VERIFY, &start), 0);
    ASSERT_EQ(start_up_replay(), 0);
    ASSERT_TRUE(restore_state_image(start));
    platform::begin_replay();
    enter_stage_intro();
    RunSeen seen;
    auto note = [&seen] {
        seen.weapons[game.weapon] = true;
        if (game.notice_life == 99) ++seen.medics;
        if (game.notice_w2 == 99 || game.notice_w3 == 99) ++seen.crates;
        if (game.scene == SCENE_STAGE_CLEAR && game.stage == 3) seen.cleared_stage_3 = true;
    };
    bool going = finish_frame_loop_pass();
    while (going) {
        platform::clear_screen();
        run_scene_frame();
        note();
        going = finish_frame_loop_pass();
    }
    end_run_tape();
    const platform::ReplayOutcome outcome = platform::replay_outcome();
    platform::end();
    EXPECT_EQ(outcome.departed, 0);
    EXPECT_TRUE(seen.cleared_stage_3);
    EXPECT_TRUE(seen.weapons[0] && seen.weapons[1] && seen.weapons[2]);
    EXPECT_GT(seen.medics, 0);
    EXPECT_GT(seen.crates, 0);
    // The name on the board: full-width katakana, Shift-JIS.
    bool on_board = false;
    for (const RankingEntry& row : game.ranking) on_board = on_board || std::string(row.name) == "ヴァルン";
    EXPECT_TRUE(on_board);
}

}  // namespace

namespace {

// ------------------------------------------------------------ forgeries
// A forger's tools: a replay's tape read entry by entry and its clock
// answers rewritten, the rest kept byte for byte (tape.h's encoding).
std::uint32_t take_varint(const std::string& tape, std::size_t& at) {
    std::uint32_t value = 0;
    for (int shift = 0; at < tape.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(tape[at++]);
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return value;
}
void put_varint(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}
std::int32_t unzig(std::uint32_t v) { return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1)); }
std::uint32_t zig(std::int32_t v) { return (static_cast<std::uint32_t>(v) << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u); }

// The tape with every clock answer run `speed` times as fast from the first.
std::string fast_clock(const std::string& tape, int speed) {
    std::string out;
    std::size_t at = 0;
    std::int32_t last = 0, last_written = 0, first = 0;
    bool seen = false;
    while (at < tape.size()) {
        const auto byte = static_cast<unsigned char>(tape[at++]);
        const int kind = byte & 0x7F;
        const bool same = (byte & 0x80) != 0;
        const std::size_t begin = at - 1;
        if (kind == tape::CLOCK) {
            if (!same)
                last = static_cast<std::int32_t>(static_cast<std::uint32_t>(last) + unzig(take_varint(tape, at)));
            if (!seen) first = last, seen = true;
            const std::int32_t value = first + (last - first) * speed;
            if (value == last_written) {
                out.push_back(static_cast<char>(tape::CLOCK | 0x80));
            } else {
                out.push_back(static_cast<char>(tape::CLOCK));
                put_varint(out, zig(value - last_written));
                last_written = value;
            }
            continue;
        }
        switch (kind) {
        case tape::KEY:
        case tape::WHEEL:
            if (!same) take_varint(tape, at);
            take_varint(tape, at);
            break;
        case tape::MOUSE:
            if (!same) take_varint(tape, at), take_varint(tape, at);
            break;
        case tape::TEXT_INPUT:
        case tape::FILE_READ:
            if (!same && unzig(take_varint(tape, at)) == 0) at += take_varint(tape, at);
            break;
        case tape::CHECKSUM: take_varint(tape, at); break;
        default:
            if (!same) take_varint(tape, at);
            break;
        }
        out.append(tape, begin, at - begin);
    }
    return out;
}

class ForgeryTest : public ReplayTest {};

// Each forged replay, made by a modified game (a state changed before the S
// key, with every checksum the game's own) or by a tool on a replay's bytes,
// is refused with its reason.
TEST_F(ForgeryTest, EveryForgeryIsRefusedWithItsReason) {
    struct Forgery {
        const char* what;
        std::function<void()> forge;  // the modified game's change at the S key
        bool idle;
        std::function<void(Replay&)> edit;  // the tool's change of the bytes
        int status;
        const char* reason;
    };
    const Forgery forgeries[] = {
        {"an honest run", nullptr, false, nullptr, 0, "ok, eligible"},
        {"900000 points at the start", [] { game.score = 900000; }, false, nullptr, 4,
         "not eligible: a start with 900000 points at frame 0"},
        {"nine lives", [] { game.life = 9; }, false, nullptr, 4, "not eligible: a start with 9 lives"},
        {"a bigger magazine", [] { game.ammo[1] = 40; }, false, nullptr, 4, "magazine not full"},
        {"more reloads", [] { game.reloads_left[1] = 99; }, false, nullptr, 4, "reloads"},
        {"a start from mid-stage",
         [] {
             game.stage = 3;
             game.stage_frames = 900;
         },
         false, nullptr, 4, "a start in the middle of a run"},
        {"a spawn timer that never ends", [] { game.enemy_timer = 100000; }, false, nullptr, 4,
         "a spawn timer outside its intervals"},
        {"a header score above the played one", nullptr, false, [](Replay& r) { r.score += 1000; }, 1,
         "the header's score"},
        {"a header name not typed", nullptr, false, [](Replay& r) { r.name = "SOMEONE"; }, 1, "the header's name"},
        {"a clock three times too fast", nullptr, true, [](Replay& r) { r.tape = fast_clock(r.tape, 3); }, 4,
         "the clock ran fast"},
        {"a clock that runs backwards", nullptr, true, [](Replay& r) { r.tape = fast_clock(r.tape, -1); }, 4,
         "the clock ran backwards"},
        {"draws taped as format 1 claims", nullptr, false, [](Replay& r) { r.format_version = 1; }, 1,
         "departed at frame"},
    };
    for (const Forgery& forgery : forgeries) {
        TearDown();
        SetUp();
        Hand hand;
        hand.forge = forgery.forge;
        hand.idle = forgery.idle;
        hand.clock_start = forgery.idle ? 100000 : 0;  // no lock-out at the start: the clock steers nothing
        play_run(SCENE_TITLE, 0, hand);
        const std::vector<fs::path> saved = replays();
        ASSERT_EQ(saved.size(), 1u) << forgery.what;
        Replay replay;
        const std::string bytes = read_bytes(saved[0]);
        ASSERT_EQ(decode_replay(bytes.data(), bytes.size(), &replay), ReplayRead::OK);
        if (forgery.edit) forgery.edit(replay);
        const Verdict verdict = verify_replay_bytes(encode_replay(replay));
        EXPECT_EQ(verdict.exit_status(), forgery.status) << forgery.what << ": " << verdict.line();
        EXPECT_NE(verdict.line().find(forgery.reason), std::string::npos) << forgery.what << ": " << verdict.line();
    }
}

}  // namespace
