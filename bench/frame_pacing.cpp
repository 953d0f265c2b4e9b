// Frame pacing in a real window: runs 1800 passes of the game's frame loop
// (a stage, nobody at the mouse) and prints the wall time of the 1800 frames
// and the spread of the frame intervals, taken after each present.
//
//   frame_pacing [display|144hz|fullscreen]
//     display  presents as the window system does (under Xvfb: at once)
//     fullscreen  the same, full screen (bench/pacing.sh runs it on a
//              3840 by 2160 screen with a window manager)
//     144hz    every present also waits for the next blank of a simulated
//              144 Hz display (every 6.944 ms), as a vsynced present there would
//     --smoke  (after any of these) 30 frames, and no target is judged: that
//              the loop still runs, for the tests; runs headless as well
// Needs a display (run it under Xvfb: bench/pacing.sh does).
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/sdl/sdl_diagnostics.h"
#include "game/game_state.h"
#include "game/transitions.h"
#include "game_folder.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {

constexpr int FRAMES = 1800;      // one stage
constexpr int SMOKE_FRAMES = 30;  // with --smoke
constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr double BLANK_144HZ_MS = 1000.0 / 144.0;

bool simulate_144hz = false;
double pass_started_ms = 0;  // when the current pass of the frame loop began
double last_work_ms = 0;     // clear, frame and the present's own work, before any wait

double now_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Waits for the next blank of the simulated display: sleeps, then spins.
void wait_for_simulated_blank() {
    const double now = now_ms();
    const double blank = (static_cast<long long>(now / BLANK_144HZ_MS) + 1) * BLANK_144HZ_MS;
    if (blank - now > 1.5) SDL_Delay(static_cast<Uint32>(blank - now - 1.0));
    while (now_ms() < blank) {
    }
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

// After the backend's real present (through a renderer or the window's
// surface, whole or the changed rows only): the work so far, then, for the simulated display, the wait for
// its blank.
void after_present() {
    if (pass_started_ms > 0) last_work_ms = now_ms() - pass_started_ms;
    if (simulate_144hz) wait_for_simulated_blank();
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    after_present();
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Update = int (*)(SDL_Window*);
    static Update real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    const int result = real(window);
    after_present();
    return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
    static Update real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
    const int result = real(window, rects, count);
    after_present();
    return result;
}

int main(int argc, char** argv) {
    const bool smoke = take_flag(&argc, argv, "--smoke");
    const int frames = smoke ? SMOKE_FRAMES : FRAMES;
    simulate_144hz = argc > 1 && std::strcmp(argv[1], "144hz") == 0;
    const bool full_screen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
    if (full_screen) platform::set_player_choices(1, platform::CHOICE_REMEMBERED);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    enter_game_folder();
    if (start_up() != 0) {
        std::fprintf(stderr, "frame_pacing: the game did not start (is DISPLAY set?)\n");
        return 1;
    }
    const char* presenter = sdl_backend::presenter_name();
    const bool vsync = sdl_backend::vsync_kept();

    // A stage that lasts: lives enough that no attack ends it early.
    game.life = 1000;
    enter_play();
    for (int frame = 0; frame < 60; ++frame) run_frame_loop_pass();  // sounds decoded, caches warm

    std::vector<double> intervals, work;
    double last = now_ms();
    const double start = last;
    for (int frame = 0; frame < frames; ++frame) {
        pass_started_ms = now_ms();
        last_work_ms = -1;
        if (!run_frame_loop_pass()) break;
        const double now = now_ms();
        intervals.push_back(now - last);
        // A frame that changed nothing hands the window nothing: no present to time.
        if (last_work_ms >= 0) work.push_back(last_work_ms);
        last = now;
    }
    const double wall_s = (last - start) / 1000.0;
    int window_width = 0;
    int window_height = 0;
    sdl_backend::window_pixels(&window_width, &window_height);
    platform::end();
    if (intervals.size() != static_cast<std::size_t>(frames)) {
        std::fprintf(stderr, "frame_pacing: the loop ended after %zu frames\n", intervals.size());
        return 1;
    }

    const double p99 = percentile(intervals, 0.99);
    const bool wall_met = wall_s >= 29.9 && wall_s <= 30.1;
    const bool p99_met = p99 >= FRAME_MS - 1.0 && p99 <= FRAME_MS + 1.0;
    const char* display = smoke            ? "a smoke run on the video driver SDL was given"
                          : simulate_144hz ? "simulated 144 Hz display (presents wait for 6.944 ms blanks)"
                          : full_screen    ? "full screen under Xvfb, presents return at once"
                                           : "window under Xvfb, presents return at once";
    std::printf("%s, %dx%d pixels, shown through %s%s:\n", display, window_width, window_height, presenter,
                vsync ? " with vsync kept" : "");
    std::printf("  %d frames in %.3f s (target for 1800: 30.0 +- 0.1 s: %s)\n", frames, wall_s,
                smoke      ? "not judged"
                : wall_met ? "met"
                           : "MISSED");
    std::printf("  frame interval: min %.3f, median %.3f, p99 %.3f, max %.3f ms (p99 target 16.67 +- 1 ms: %s)\n",
                percentile(intervals, 0.0), percentile(intervals, 0.5), p99, percentile(intervals, 1.0),
                smoke     ? "not judged"
                : p99_met ? "met"
                          : "MISSED");
    if (!work.empty()) {
        std::printf(
            "  work per frame before the pacing wait (clear, stage frame, present): median %.3f, p99 %.3f ms"
            " (%zu frames changed the picture)\n",
            percentile(work, 0.5), percentile(work, 0.99), work.size());
    }
    return smoke || (wall_met && p99_met) ? 0 : 3;
}
