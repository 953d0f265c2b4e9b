// Peak memory over a run through every scene: the real game on the headless
// SDL backend, frame loop and all, led through the title (with every bubble
// slot full), the tutorial, the stage banner, a busy stage, stage clear, game
// over, the name entry and the whole fade of the ranking board. Prints the
// resident memory after start-up, after each scene and at its peak.
//   scene_tour           headless (dummy video driver, shown through the window's surface)
//   scene_tour window    in a window on $DISPLAY, shown as the game shows it there
//   --smoke              (after either) two frames of each scene: that the
//                        tour still runs, for the tests
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/sdl/sdl_diagnostics.h"
#include "game/game_state.h"
#include "game/transitions.h"
#include "game_folder.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {

long resident_kib() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

bool smoke = false;              // --smoke
constexpr int SMOKE_FRAMES = 2;  // frames of each scene with --smoke

void run(const char* scene, int frames) {
    if (smoke) frames = std::min(frames, SMOKE_FRAMES);
    for (int frame = 0; frame < frames; ++frame) run_frame_loop_pass();
    std::printf("  %-32s resident %6.1f MB\n", scene, static_cast<double>(resident_kib()) / 1024.0);
}

// What a player's typing and Enter would send the name entry.
void type_name(const char* utf8) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, utf8, sizeof text.text.text - 1);
    SDL_PushEvent(&text);
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    enter.key.state = SDL_PRESSED;
    SDL_PushEvent(&enter);
}

}  // namespace

int main(int argc, char** argv) {
    smoke = take_flag(&argc, argv, "--smoke");
    const bool window = argc > 1 && std::strcmp(argv[1], "window") == 0;
    if (!window) use_headless_sdl();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A ranking that any score enters, so the name entry runs.
    enter_game_folder("A 500\r\nB 400\r\nC 300\r\nD 200\r\nE 100\r\nF 50\r\nG 40\r\nH 30\r\nI 20\r\nJ 0\r\n");
    if (start_up() != 0) return 1;
    std::printf("peak memory over every scene (%s, shown through %s):\n", window ? "in a window" : "headless",
                sdl_backend::presenter_name());
    run("start-up, title", 120);
    for (int slot = 0; slot < BUBBLE_SLOTS; ++slot)
        game.bubbles[slot] = Bubble{1, (slot * 97) % 950, 10 + (slot * 53) % 600, 0, -1, 255, 2, 0, false};
    run("title, 200 large bubbles", 30);
    enter_tutorial();
    run("tutorial", 60);
    enter_stage_intro();
    run("stage banner", 1);
    const Target field[4] = {{KIND_ENEMY1, 3, 100, 80, 90, 10, 3},
                             {KIND_ENEMY3, 5, 400, 60, 50, 10, 2},
                             {KIND_CRATE_W3, 1, 700, 150, 50, 0, 3},
                             {KIND_MEDIC_LEFT, 1, 500, 520, 50, 0, 0}};
    for (int slot = 0; slot < 4; ++slot) game.targets[slot] = field[slot];
    game.notice_w2 = game.notice_w3 = game.notice_life = 100;
    game.life = 1000;
    run("stage", 600);
    enter_stage_clear();
    run("stage clear", 60);
    enter_game_over();
    run("game over", 60);
    game.score = 1234;
    enter_ranking();
    type_name("テスト");
    run("name entry, ranking board fade", 620);
    std::printf("  the name entry %s\n",
                game.ranking[0].score == 1234 ? "saved the new row at the top" : "DID NOT save the new row");
    enter_title();
    run("title again", 60);
    long peak = peak_resident_kib();
    std::printf("peak resident memory: %.1f MB (target < 150 MB: %s)\n", static_cast<double>(peak) / 1024.0,
                peak < 150 * 1024 ? "met" : "MISSED");
    platform::end();
    return 0;
}
