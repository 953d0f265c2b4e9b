// Writes replays that no person would play, for the world ranking's tests:
// the real game on the scripted backend, recorded as the game records, so
// the replay verifies as the run it is.
//
//   replay_maker FOLDER IDLE_FRAMES
//
// The run: the title, the tutorial, S; no shot in stage 1, so every life is
// lost; then IDLE_FRAMES frames standing on the game over screen before A,
// the board and the title again. The replay is written to FOLDER/replays/
// (FOLDER must hold ranking/ranking.txt). Its path is printed on stdout.
// Exit status 0, or 1 when no replay was written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/scripted/scripted.h"
#include "game/game_state.h"
#include "game/run_tape.h"
#include "platform/platform.h"
#include "replay/replay_folder.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;

constexpr int BOARD_FRAMES = 583;  // the board has faded in: its button takes a click

// One frame of the hand: what a player standing still would press.
void hand_frame(long long idle_frames, long long* idled, int* titles, int* board_frames) {
    scripted::advance_clock(17);
    scripted::set_key(platform::KEY_S, false);
    scripted::set_key(platform::KEY_A, false);
    scripted::set_buttons(0);
    switch (game.scene) {
    case SCENE_TITLE:
        ++*titles;
        scripted::set_mouse(350, 315);
        scripted::set_buttons(platform::MOUSE_LEFT);
        break;
    case SCENE_TUTORIAL: scripted::set_key(platform::KEY_S, true); break;
    case SCENE_GAME_OVER:
        if (++*idled > idle_frames) scripted::set_key(platform::KEY_A, true);
        break;
    case SCENE_RANKING:
        scripted::set_mouse(850, 50);
        if (++*board_frames >= BOARD_FRAMES) scripted::set_buttons(platform::MOUSE_LEFT);
        break;
    default: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: replay_maker FOLDER IDLE_FRAMES\n");
        return 2;
    }
    const long long idle_frames = std::atoll(argv[2]);
    fs::current_path(argv[1]);
    scripted::reset();
    scripted::set_clock(0);
    scripted::use_seeded_random(4711);
    if (start_up() != 0) return 1;
    long long idled = 0;
    int titles = 0;
    int board_frames = 0;
    // The run is over when the title shows the second time.
    while (titles < 2) {
        hand_frame(idle_frames, &idled, &titles, &board_frames);
        if (titles >= 2 || !run_frame_loop_pass()) break;
    }
    end_run_tape();
    platform::end();
    wait_for_replay_writes();
    for (const auto& entry : fs::directory_iterator("replays")) {
        if (entry.path().extension() != ".replay") continue;
        std::printf("%s\n", fs::absolute(entry.path()).c_str());
        return 0;
    }
    return 1;
}
