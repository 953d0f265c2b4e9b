// Benchmark, not a test: the ranking board's text work per frame with the
// text caches kept and emptied before every frame. Prints milliseconds per
// frame; asserts nothing.
// Run: varnholt_sdl_tests --gtest_also_run_disabled_tests --gtest_filter='TextBench.*'
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "backend/sdl/sdl_diagnostics.h"
#include "backend_fixture.h"
#include "platform/platform.h"

namespace {

const char* const NAMES[10] = {"ななしさん", "たろう",   "ＡＫＩＲＡ", "はなこ", "ヴァルン",
                               "mika",       "山田太郎", "　すずき",   "ケン",   "ななしさん"};

// One frame of the ranking board: three fonts made, heading, ten rows of five
// texts each with the two widths that right-align them, the button, fonts
// deleted.
void board_frame(int frame) {
    using platform::colour;
    int heading = platform::create_font("HG明朝E", 50, -1, 2, -1, -1, 0, -1);
    int rows = platform::create_font("HG明朝E", 36, -1, 2, -1, -1, 0, -1);
    int button = platform::create_font("HG明朝E", 24, -1, 2, -1, -1, 0, -1);
    platform::draw_text_font(350, 25, "ランキング", colour(255, 255, 255), heading, 0, 0);
    int y = 510;
    for (int r = 9; r >= 0; --r, y -= 46) {
        platform::set_font_size(36);
        platform::set_blend_mode(platform::BLEND_ALPHA, (frame * 8) % 4800 - (10 - r) * 400);
        std::string place = std::to_string(r + 1);
        std::string score = std::to_string(1000 * (10 - r) + 250);
        int w = platform::text_width(place.c_str(), static_cast<int>(place.size()), 0);
        platform::draw_text_font(220 - w, y, place.c_str(), colour(255, 255, 255), rows, 0, 0);
        platform::draw_text_font(240, y, "位", colour(255, 255, 255), rows, 0, 0);
        platform::draw_text_font(320, y, NAMES[r], colour(255, 255, 255), rows, 0, 0);
        w = platform::text_width(score.c_str(), static_cast<int>(score.size()), 0);
        platform::draw_text_font(700 - w, y, score.c_str(), colour(255, 255, 255), rows, 0, 0);
        platform::draw_text_font(720, y, "点", colour(255, 255, 255), rows, 0, 0);
    }
    platform::draw_text_font(790, 40, "タイトルへ", colour(255, 255, 255), button, 0, 0);
    platform::set_blend_mode(platform::BLEND_NONE, 255);
    platform::delete_font(heading);
    platform::delete_font(rows);
    platform::delete_font(button);
}

// Milliseconds per frame of clearing the picture and drawing the board's
// texts: the best of several batches, since other work on the machine only
// ever adds time.
double ms_per_frame(bool keep_caches) {
    const int batches = 7, frames = 40;
    board_frame(0);  // faces looked up and fonts opened
    double best = 1e9;
    for (int batch = 0; batch < batches; ++batch) {
        Uint64 start = SDL_GetPerformanceCounter();
        for (int frame = 1; frame <= frames; ++frame) {
            if (!keep_caches) sdl_backend::forget_text_caches();
            platform::clear_screen();
            board_frame(batch * frames + frame);
        }
        Uint64 ticks = SDL_GetPerformanceCounter() - start;
        double ms = 1000.0 * static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()) / frames;
        best = std::min(best, ms);
    }
    return best;
}

using TextBench = backend_test::Backend;

TEST_F(TextBench, DISABLED_RankingBoardWithCachesKeptAndEmptied) {
    double kept = ms_per_frame(true);
    double emptied = ms_per_frame(false);
    std::printf(
        "ranking board, 3 fonts + 52 texts + 20 widths a frame (best of 7 batches of 40 frames; the clear\n"
        "is completed only in the rows the texts touch):\n"
        "  caches kept %.3f ms, emptied before every frame %.3f ms\n",
        kept, emptied);
}

}  // namespace
