// Figures, not checks: start-up cost and frame rate of the SDL backend with
// the game's assets. Disabled in the normal run; run them from a folder that
// holds img/ and sound/ (the game's working directory), on a real display or
// Xvfb:
//   SDL_VIDEODRIVER=x11 varnholt_sdl_tests --gtest_also_run_disabled_tests --gtest_filter='SdlBenchmark*'
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "backend_fixture.h"

namespace {

// Times the backend with real assets and prints the figures; apart from a successful init, nothing
// is asserted. Each test prepares the environment, starts the platform, measures with a steady
// clock and shuts the platform down after the last figure is read. One test splits start-up into
// stages, the other repeats a busy frame and separates drawing from showing it.
const char* const PICTURES[] = {"img/teki1.png",   "img/teki2.png", "img/teki3.png", "img/kibako2.png",
                                "img/kibako3.png", "img/gunni.png", "img/gunni.png", "img/bg.png"};
// The order matters: the start-up test plays handle 1 as the title music, the second entry here.
const char* const SOUNDS[] = {"sound/shot_1.mp3", "sound/title1.mp3",   "sound/gamestart.mp3", "sound/bgm12.mp3",
                              "sound/bgm3.mp3",   "sound/gameover.mp3", "sound/ranking.mp3",   "sound/jikidamage.mp3"};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of this process, in MB.
double resident_mb() {
    // This file exists on Linux; elsewhere the loop finds nothing and the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value follows the six characters of the label and is in kB; stod skips the blanks
        // before it and stops at the unit. 51200 kB gives 50.
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return -1.0;
}

void start_backend(const TempFolder& folder) {
    // Fills in only the drivers that are not set yet, so one chosen on the command line stays. The
    // runtime folder is replaced regardless, and both must happen before init.
    backend_test::use_headless_drivers();
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
}

TEST(SdlBenchmark, DISABLED_StartUpWithEveryAssetLoaded) {
    const TempFolder folder;
    start_backend(folder);
    const double memory_before = resident_mb();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(platform::init(), 0);
    const double init_ms = ms_since(start);
    int loaded_pictures = 0;
    // A failed load only lowers the printed count, and the picture listed twice counts twice.
    for (const char* path : PICTURES) loaded_pictures += platform::load_image(path) >= 0;
    // Each stage is the running total less the stages before it: init done at 100 ms and pictures
    // at 250 ms give 150 ms for the pictures.
    const double pictures_ms = ms_since(start) - init_ms;
    int loaded_sounds = 0;
    for (const char* path : SOUNDS) loaded_sounds += platform::load_sound(path, 3, -1) >= 0;
    const double sounds_ms = ms_since(start) - init_ms - pictures_ms;
    platform::play_sound(1, platform::PLAY_LOOP, 1);  // the title music, as start-up ends
    platform::clear_screen();
    platform::present();
    const double first_frame_ms = ms_since(start);
    // Loading returns handles before decoding has finished, so the wait comes after the first
    // frame is timed and does not inflate that figure.
    sdl_backend::wait_for_sound_decodes();
    const double decoded_ms = ms_since(start);
    std::printf("[ startup ] video driver %s, vsync kept: %s\n", SDL_GetCurrentVideoDriver(),
                sdl_backend::vsync_kept() ? "yes" : "no");
    std::printf("[ startup ] init %.1f ms, %d pictures %.1f ms, %d sounds handed out %.1f ms\n", init_ms,
                loaded_pictures, pictures_ms, loaded_sounds, sounds_ms);
    std::printf("[ startup ] first frame shown after %.1f ms; every sound decoded after %.1f ms\n", first_frame_ms,
                decoded_ms);
    std::printf("[ startup ] decoded sound %.1f MB; resident memory %.1f MB (%.1f MB before init)\n",
                static_cast<double>(sdl_backend::decoded_sound_bytes()) / 1e6, resident_mb(), memory_before);
    platform::end();
}

TEST(SdlBenchmark, DISABLED_FrameRateOfAStageLikeFrame) {
    const TempFolder folder;
    start_backend(folder);
    ASSERT_EQ(platform::init(), 0);
    const int background = platform::load_image("img/bg.png");
    const int enemy = platform::load_image("img/teki1.png");
    constexpr int FRAMES = 600;
    double drawing_ms = 0.0;
    double longest_frame_ms = 0.0;
    const auto start = std::chrono::steady_clock::now();
    auto frame_start = start;
    for (int frame = 0; frame < FRAMES; ++frame) {
        const auto draw_start = std::chrono::steady_clock::now();
        platform::clear_screen();
        platform::draw_image(0, 0, background, 1);
        for (int target = 0; target < 10; ++target) {
            // Sizes run from 40 to 239 and change with every frame, so a picture scaled for the
            // previous frame never fits the next one. Target 3 in frame 0 gets 40 + 51 = 91.
            const int size = 40 + (frame + target * 17) % 200;
            platform::draw_image_stretched(target * 70, 100, target * 70 + size, 100 + size, enemy, 1);
        }
        platform::draw_rect(800, 0, 950, 600, platform::colour(255, 255, 255), 1);
        for (int box = 0; box < 3; ++box)
            platform::draw_rect(box * 265, 550, box * 265 + 264, 639, platform::colour(255, 255, 255), 1);
        for (int bubble = 0; bubble < 5; ++bubble) {
            for (int ring = 0; ring < 7; ++ring) {
                // Opacity falls from 24 to 6 while the radius grows from 8 to 32. With the wide
                // faint circle below, each bubble costs eight blended circles, 40 a frame.
                platform::set_blend_mode(platform::BLEND_ALPHA, 24 - 3 * ring);
                platform::draw_circle(100 + bubble * 150, 400 - frame % 400, 4 * (ring + 2),
                                      platform::colour(255, 255, 200), 1);
            }
            platform::set_blend_mode(platform::BLEND_ALPHA, 3);
            platform::draw_circle(100 + bubble * 150, 400 - frame % 400, 64, platform::colour(255, 255, 200), 1);
        }
        platform::set_blend_mode(platform::BLEND_ALPHA, 128);
        platform::draw_rect(0, 0, 800, 600, platform::colour(255, 0, 0), 1);
        // The blend mode persists, so without this the next frame's background would be drawn at
        // half opacity.
        platform::set_blend_mode(platform::BLEND_NONE, 255);
        // Taken before present, which may wait for the display; that wait counts only towards the
        // frame time.
        drawing_ms += ms_since(draw_start);
        platform::present();
        platform::process_messages();
        const double frame_ms = ms_since(frame_start);
        frame_start = std::chrono::steady_clock::now();
        // Frame 0 is left out of the longest frame but stays in the total and the average.
        if (frame > 0 && frame_ms > longest_frame_ms) longest_frame_ms = frame_ms;
    }
    const double total_s = ms_since(start) / 1000.0;
    std::printf("[ frames  ] video driver %s, vsync kept: %s\n", SDL_GetCurrentVideoDriver(),
                sdl_backend::vsync_kept() ? "yes" : "no");
    std::printf("[ frames  ] %d frames in %.3f s: %.3f fps; drawing %.2f ms a frame; longest frame %.2f ms\n", FRAMES,
                total_s, FRAMES / total_s, drawing_ms / FRAMES, longest_frame_ms);
    platform::end();
}

}  // namespace
