// The frame that returns to the title after a run, with a folder of 5,000
// replays beside the ranking: how long that frame takes (clear, the
// transition that ends the run's tape, the title's frame and the present),
// and, for comparison, how long the replay's writing and the folder's pruning
// take on their own, which that frame no longer waits for.
//
//   return_to_title [REPLAYS] [--smoke]   (5000 unless given; headless SDL backend)
//     --smoke  20 replays unless given and a few frames of each part: that
//              it still runs, for the tests
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game_state.h"
#include "game/run_tape.h"
#include "game/transitions.h"
#include "game_folder.h"
#include "platform/platform.h"
#include "replay/replay_folder.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;

constexpr int RUN_FRAMES = 1800;                     // one stage of play taped before the return
constexpr int TITLE_FRAMES = 60;                     // the title's frames before the run, and those after the return
constexpr int SMOKE_REPLAYS = 20, SMOKE_FRAMES = 5;  // with --smoke
constexpr std::int64_t FIRST_DATE = 1600000000;      // 2020-09-13: older than any run played now
constexpr int REPLAY_SPACING = 600;                  // seconds between two prepared runs

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `count` replays of the game's own naming, each the golden three-stage run.
void fill_replay_folder(int count) {
    std::ifstream golden(std::string(VARNHOLT_SOURCE_DIR) + "/tests/replays/three-stages.replay", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    fs::create_directories("replays");
    for (int i = 0; i < count; ++i) {
        std::ofstream out(fs::path("replays") / replay_file_name(FIRST_DATE + i * REPLAY_SPACING, 1000 + i),
                          std::ios::binary);
        out << bytes;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = take_flag(&argc, argv, "--smoke");
    const int replays = argc > 1 ? std::atoi(argv[1]) : smoke ? SMOKE_REPLAYS : 5000;
    const int run_frames = smoke ? SMOKE_FRAMES : RUN_FRAMES;
    const int title_frames = smoke ? SMOKE_FRAMES : TITLE_FRAMES;
    use_headless_sdl();
    enter_game_folder();
    fill_replay_folder(replays);
    if (start_up() != 0) return 1;

    // The title first, as a player sees it before a run (its texts drawn once).
    for (int frame = 0; frame < title_frames; ++frame) run_frame_loop_pass();
    // A run: the S key's transition, then a stage of nobody at the mouse.
    enter_run();
    game.life = 1000;
    for (int frame = 0; frame < run_frames && game.scene != SCENE_TITLE; ++frame) run_frame_loop_pass();

    // The frame of the return: "タイトルへ" calls enter_title in the ranking's frame.
    const double started = now_ms();
    platform::clear_screen();
    const double end_started = now_ms();
    enter_title();
    const double end_ms = now_ms() - end_started;
    const double scene_started = now_ms();
    run_scene_frame();
    const double scene_ms = now_ms() - scene_started;
    note_tape_frame();
    // The present's wait for the next frame is no work of the frame's.
    const double present_started = now_ms();
    platform::present();
    const double wait_ms = now_ms() - present_started;
    platform::process_messages();
    const double frame_ms = now_ms() - started - wait_ms;
    wait_for_replay_writes();
    const double written_ms = now_ms() - started;

    // The title's ordinary frames after it, for comparison: the longest of a second's.
    double ordinary_ms = 0;
    for (int frame = 0; frame < title_frames; ++frame) {
        const double frame_started = now_ms();
        platform::clear_screen();
        run_scene_frame();
        note_tape_frame();
        ordinary_ms = std::max(ordinary_ms, now_ms() - frame_started);
        platform::present();
        platform::process_messages();
    }

    // The same work done in the frame, as it was before: write and prune a
    // folder of as many replays again.
    fs::remove_all("replays");
    fill_replay_folder(replays);
    Replay replay;
    replay.date = FIRST_DATE + static_cast<std::int64_t>(replays) * REPLAY_SPACING;
    replay.score = 1;
    replay.tape = std::string(RUN_FRAMES * 14, 'x');  // about a stage's tape (14 bytes a frame)
    const double inline_started = now_ms();
    const std::string name = save_replay(replay, "replays");
    const int none[] = {-1};
    keep_replays("replays", none, 1, name);
    const double inline_ms = now_ms() - inline_started;

    std::printf("replays in the folder: %d\n", replays);
    std::printf(
        "frame of the return to the title: %.2f ms (enter_title, which ends the run's tape: %.2f ms; the title's "
        "first frame: %.2f ms)\n",
        frame_ms, end_ms, scene_ms);
    std::printf("the longest of the title's next %d frames: %.2f ms\n", title_frames, ordinary_ms);
    std::printf("replay written and folder pruned, off the frame: done %.1f ms after the frame began\n", written_ms);
    std::printf("the same writing and pruning inside one frame (as before): %.1f ms\n", inline_ms);
    platform::end();
    return 0;
}
