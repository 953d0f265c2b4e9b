// The soak: the whole game on the scripted backend for a very long time, with
// random but legal input, every rule of frame_rules.h checked after every frame.
//
// A player who clicks through the title, presses S, shoots (or not), waits
// out game overs and stage clears, types names of every kind, returns to the
// title from the board, and now and then closes the window or holds Esc,
// which restarts the program (a new session). Run it under ASan and UBSan.
//
//   VARNHOLT_SOAK_FRAMES  frames in all (default 20000, a few seconds)
//   VARNHOLT_SOAK_SEED    seed of the game's chance and of the player
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifdef SOAK_UNDER_ASAN
// From the sanitizer runtime (GCC ships no header for it): bytes allocated
// and not yet freed, quarantine excluded.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "backend/scripted/scripted.h"
#include "frame_rules.h"
#include "game/game_state.h"
#include "ranking/ranking_table.h"
#include "shell/game.h"
#include "test_support.h"

namespace {

constexpr long SESSION_FRAMES = 100000;  // frames before the program is restarted anyway
constexpr int SOUNDS = 8;
constexpr int BUTTON_ACTIVE_FADE = 4655;

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The memory the run holds, in KiB. Under AddressSanitizer resident memory
// grows until the allocator's quarantine of freed blocks is full, so the live
// heap that the allocator reports is measured there instead.
#ifdef SOAK_UNDER_ASAN
const char* const MEMORY_MEASURE = "live heap";
long memory_kib() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
const char* const MEMORY_MEASURE = "resident memory";
long memory_kib() { return resident_kib(); }
#endif

// Read here with the standard library, apart from the game's own reading.
std::string read_ranking_file() {
    std::ifstream file("ranking/ranking.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A ranking of low scores down to 0, so that runs qualify often, even one
// without a single hit.
void write_first_ranking() {
    std::string bytes;
    for (int row = 0; row < RANKING_ROWS; ++row) bytes += "ななしさん " + std::to_string(450 - 50 * row) + "\r\n";
    std::ofstream("ranking/ranking.txt", std::ios::binary) << bytes;
}

// Names a player may type: plain, with spaces, full-width spaces only, empty,
// too long, half-width kana, NEC row characters.
const char* const NAMES[] = {
    "ABC",           "AB CD", "",  "　",    "　　　　　　",  "　A", "ななしさん", "あいうえおかきくけこ",
    "ｱｲｳｴｵｶｷｸｹｺｻｼｽ", "①②③",   "x", " lead", "1234567890123", "-5",
};

struct Counts {
    long frames = 0;
    long scene_frames[8] = {};
    long runs = 0;
    long name_entries = 0;
    long closes_in_entry = 0;
    long sessions = 0;
};

// The random player. It sees what a player sees: the scene, the targets on
// the field, the board's fade.
class Player {
public:
    explicit Player(std::uint32_t seed) : dice_(seed) {}

    void start_session() {
        scene_ = -1;
        scene_frames_ = 0;
    }

    // Sets the input for the coming frame.
    void play_frame(Counts& counts) {
        if (game.scene != scene_) {
            scene_ = game.scene;
            scene_frames_ = 0;
            wait_ = roll(0, 150);
            if (scene_ == SCENE_PLAY && game.stage == 1) style_ = roll(0, 2);  // 0 idle, 1 sharp, 2 wild
        }
        ++scene_frames_;
        scripted::advance_clock(roll(0, 2) == 0 ? 17 : 16);
        if (roll(0, 99) == 0) scripted::set_sound_playing(roll(0, SOUNDS - 1), false);  // a sound ends
        if (roll(0, 3) == 0) scripted::set_mouse(roll(-20, 969), roll(-20, 619));       // wander, even outside
        scripted::set_key(platform::KEY_S, false);
        scripted::set_key(platform::KEY_A, false);
        if (roll(0, 2000) == 0) scripted::set_key(roll(0, 1) ? platform::KEY_A : platform::KEY_S, true);

        switch (scene_) {
        case SCENE_TITLE:
            if (scene_frames_ > wait_) {
                if (roll(0, 5) == 0)
                    scripted::set_mouse(597, 315);  // "ランキング"
                else
                    scripted::set_mouse(360, 315);  // "スタート"
            }
            click_now_and_then(8);
            break;
        case SCENE_TUTORIAL:
            if (scene_frames_ > wait_) scripted::set_key(platform::KEY_S, true);
            click_now_and_then(30);
            break;
        case SCENE_PLAY: shoot(); break;
        case SCENE_GAME_OVER:
            if (scene_frames_ > wait_) scripted::set_key(platform::KEY_A, true);
            click_now_and_then(20);
            break;
        case SCENE_STAGE_CLEAR: scripted::set_buttons(scene_frames_ > wait_ ? platform::MOUSE_LEFT : 0); break;
        case SCENE_RANKING:
            if (game.entry_pending != 0) {
                ++counts.runs;
                if (qualifies_for_ranking()) type_name(counts);
            }
            if (game.ranking_fade >= BUTTON_ACTIVE_FADE && scene_frames_ > 600 + wait_ / 4)
                scripted::set_mouse(850, 52);  // "タイトルへ"
            click_now_and_then(25);
            break;
        default: break;
        }
        if (roll(0, 300000) == 0) scripted::set_key(platform::KEY_ESC, true);
        if (roll(0, 300000) == 0) scripted::close_window();
    }

private:
    int roll(int low, int high) { return std::uniform_int_distribution<int>(low, high)(dice_); }

    void click_now_and_then(int one_in) {
        int buttons = 0;
        if (roll(0, one_in) == 0) buttons |= platform::MOUSE_LEFT;
        if (roll(0, 50) == 0) buttons |= platform::MOUSE_RIGHT;
        scripted::set_buttons(buttons);
        if (roll(0, 100) == 0) scripted::add_wheel(roll(-3, 3));
    }

    void shoot() {
        if (style_ == 0) {  // idle: the enemies grow and hit, the run ends in a game over
            scripted::set_buttons(0);
            return;
        }
        if (style_ == 1) {  // sharp: aims at the largest target, fires single shots, reloads when empty
            const Target* aim = nullptr;
            for (const Target& t : game.targets)
                if (t.hp > 0 && (aim == nullptr || t.size > aim->size)) aim = &t;
            if (aim != nullptr) scripted::set_mouse(aim->x + aim->size / 2, aim->y + aim->size / 2);
            bool empty = game.ammo[game.weapon] == 0;
            scripted::set_buttons(empty ? platform::MOUSE_RIGHT : (scene_frames_ % 2 ? platform::MOUSE_LEFT : 0));
            if (roll(0, 200) == 0) scripted::add_wheel(roll(-1, 1));
            return;
        }
        // Wild: aims now and then, holds and drops buttons at random.
        if (roll(0, 40) == 0) {
            const Target& t = game.targets[roll(0, TARGET_SLOTS - 1)];
            if (t.hp > 0) scripted::set_mouse(t.x + roll(0, t.size), t.y + roll(0, t.size));
        }
        int buttons = 0;
        if (roll(0, 2) == 0) buttons |= platform::MOUSE_LEFT;
        if (roll(0, 15) == 0) buttons |= platform::MOUSE_RIGHT;
        scripted::set_buttons(buttons);
        if (roll(0, 40) == 0) scripted::add_wheel(roll(-2, 2));
    }

    void type_name(Counts& counts) {
        ++counts.name_entries;
        const char* name = NAMES[roll(0, static_cast<int>(std::size(NAMES)) - 1)];
        bool closed = roll(0, 60) == 0;  // the window closed during the entry
        if (closed) ++counts.closes_in_entry;
        scripted::queue_text_input(name, closed);
    }

    std::mt19937 dice_;
    int scene_ = -1;
    long scene_frames_ = 0;
    long wait_ = 0;
    int style_ = 0;
};

// On the board, the file is what the game shows: ten whole lines, best
// first, byte for byte the table that was read.
const char* broken_ranking_file() {
    std::string bytes = read_ranking_file();
    if (bytes != format_ranking(game.ranking)) return "the ranking file differs from the board";
    for (int row = 1; row < RANKING_ROWS; ++row)
        if (game.ranking[row].score > game.ranking[row - 1].score) return "the ranking is out of order";
    return nullptr;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/varnholt-soak-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_EQ(getcwd(old_dir_, sizeof old_dir_) != nullptr, true);
        ASSERT_EQ(chdir(folder), 0);
        ASSERT_EQ(mkdir("ranking", 0755), 0);
    }
    // The folder goes whole: the ranking, and the replays of the runs.
    void TearDown() override {
        if (chdir(old_dir_) == 0) std::filesystem::remove_all(folder_);
    }
    std::string folder_;
    char old_dir_[4096] = {};
};

TEST_F(Soak, RandomPlayKeepsEveryInvariantAndFlatMemory) {
    const long frames = env_number("VARNHOLT_SOAK_FRAMES", 20000);
    const auto seed = static_cast<std::uint32_t>(env_number("VARNHOLT_SOAK_SEED", 20261216));
    Player player(seed);
    Counts counts;
    long memory_at_half = 0;
    std::string memory_samples;  // memory at every tenth of the run, KiB

    while (counts.frames < frames) {
        // A fresh program: new machine, new state, the shipped ranking every
        // few sessions (otherwise the one the last session left).
        reset_world();
        scripted::use_seeded_random(seed + static_cast<std::uint32_t>(counts.sessions));
        if (counts.sessions % 3 == 0) write_first_ranking();
        ++counts.sessions;
        ASSERT_EQ(start_up(), 0);
        player.start_session();

        for (long session = 0; session < SESSION_FRAMES && counts.frames < frames; ++session) {
            player.play_frame(counts);
            const GameState before = game;
            scripted::clear_record();
            const bool going_on = run_frame_loop_pass();
            ++counts.frames;
            ++counts.scene_frames[game.scene & 7];
            if (::testing::Test::HasFailure()) FAIL() << "at frame " << counts.frames;
            const std::string broken = frame_rules::broken_rule(before, game);
            if (!broken.empty()) FAIL() << broken << " at frame " << counts.frames << ", scene " << before.scene;
            if (game.scene == SCENE_RANKING)
                if (const char* file_broken = broken_ranking_file())
                    FAIL() << file_broken << " at frame " << counts.frames;
            if (counts.frames == frames / 2) memory_at_half = memory_kib();
            if (counts.frames % (frames / 10 > 0 ? frames / 10 : 1) == 0)
                memory_samples += " " + std::to_string(memory_kib());
            if (!going_on) break;  // window closed or Esc: the program ends
        }
        platform::end();
    }
    const long memory_at_end = memory_kib();

    std::printf("soak: %ld frames in %ld sessions, %ld runs, %ld name entries (%ld closed mid-entry)\n", counts.frames,
                counts.sessions, counts.runs, counts.name_entries, counts.closes_in_entry);
    std::printf(
        "soak: frames per scene: title %ld, tutorial %ld, play %ld, game over %ld, clear %ld, "
        "ranking %ld, intro %ld\n",
        counts.scene_frames[SCENE_TITLE], counts.scene_frames[SCENE_TUTORIAL], counts.scene_frames[SCENE_PLAY],
        counts.scene_frames[SCENE_GAME_OVER], counts.scene_frames[SCENE_STAGE_CLEAR],
        counts.scene_frames[SCENE_RANKING], counts.scene_frames[SCENE_STAGE_INTRO]);
    std::printf("soak: %s at each tenth of the run (KiB):%s\n", MEMORY_MEASURE, memory_samples.c_str());
    std::printf("soak: resident memory at the end %ld KiB\n", resident_kib());

    // Long enough to see them all: every scene, runs, name entries.
    if (frames >= 20000) {
        for (int scene = SCENE_TITLE; scene <= SCENE_STAGE_INTRO; ++scene)
            EXPECT_GT(counts.scene_frames[scene], 0) << "scene " << scene << " never shown";
        EXPECT_GT(counts.name_entries, 0);
    }
    // Memory is flat: the game holds only fixed tables. The second half of a
    // run may not grow by more than the allocator's own slack.
    EXPECT_LT(memory_at_end - memory_at_half, 16 * 1024) << MEMORY_MEASURE << " grew in the second half";
}

}  // namespace
