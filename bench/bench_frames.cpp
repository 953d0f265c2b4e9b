// Frame benchmarks: the game's real frame functions on the SDL backend,
// headless (dummy video; the picture drawn by the CPU and shown through the
// window's surface, as on a machine without a graphics device), in prepared
// states.
// For each state it prints the median and 99th percentile of the CPU time of
// one frame (clear, frame function, and the picture completed: every pixel
// written that the canvas held back as a row's one colour) and its share of
// the 16.67 ms budget, then a summary against the targets. A last row
// measures what present() adds before its wait: copying the complete picture
// into the window.
//   bench_frames [--smoke] [Google Benchmark flags]
//     --smoke  two frames of each state: that every state still runs, for
//              the tests (the figures mean nothing then)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "game/game_state.h"
#include "game/transitions.h"
#include "game_folder.h"
#include "platform/platform.h"
#include "play/stage.h"
#include "ranking/ranking_screen.h"
#include "replay/tape.h"
#include "screens/title.h"
#include "shell/game.h"

namespace {

constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;
constexpr double ORDINARY_TARGET_MS = 1.5;
constexpr double WORST_BUBBLES_TARGET_MS = 8.0;
constexpr int WARMUP_FRAMES = 30;
constexpr int SMOKE_FRAMES = 2;         // frames of each state with --smoke
constexpr int RANKING_MID_FADE = 2400;  // half of 4800: rows 5 to 10 showing, 5 fading in

struct Figures {
    double median = 0, p99 = 0;
    bool measured = false;
};

struct Case {
    const char* name;
    double target_ms;  // 0: a reference, no target of its own
    int frames;
    void (*prepare)();  // once, before the warm-up
    bool restore;       // put the prepared state back before every frame
    void (*frame)();
    Figures figures;
    bool taped = false;  // every answer of the frame goes on a run's tape
};

GameState prepared;               // the state a restoring case starts every frame from
double tape_bytes_per_frame = 0;  // of the taped case, before compression

// ------------------------------------------------------------ the states
// The title with its ordinary bubbles: one is spawned in 3 frames of 401 and
// rises for about 610 frames, so about 4.6 are live at a time. Five, of each
// size class, at fixed places, so that runs compare.
void prepare_title_ordinary() {
    enter_title();
    const int classes[5] = {1, 2, 3, 2, 1};
    for (int slot = 0; slot < 5; ++slot)
        game.bubbles[slot] = Bubble{1, 120 + 170 * slot, 560 - 110 * slot, 0, -1, 255, classes[slot], 0, false};
    prepared = game;
}

// Every one of the 200 slots holds a large bubble, spread over the screen.
void prepare_title_worst() {
    enter_title();
    for (int slot = 0; slot < BUBBLE_SLOTS; ++slot) {
        Bubble& b = game.bubbles[slot];
        b = Bubble{1, (slot * 97) % 950, 10 + (slot * 53) % 600, 0, -1, 255, 2, 0, false};
    }
    prepared = game;
}

// A stage with all ten slots live: enemies of each kind and size, two crates,
// two medics, hit boxes on four, the damage flash and all three notices.
void prepare_stage() {
    game.stage = 2;
    game.life = 3;
    game.score = 12340;
    enter_play();
    const Target field[TARGET_SLOTS] = {
        {KIND_ENEMY1, 3, 100, 80, 50, 10, 3},     {KIND_ENEMY2, 4, 250, 200, 70, 10, 0},
        {KIND_ENEMY3, 5, 400, 60, 90, 10, 2},     {KIND_ENEMY1, 2, 550, 300, 70, 10, 0},
        {KIND_ENEMY2, 1, 620, 420, 90, 10, 1},    {KIND_ENEMY3, 5, 180, 400, 50, 10, 0},
        {KIND_CRATE_W2, 1, 300, 480, 50, 0, 0},   {KIND_CRATE_W3, 1, 700, 150, 50, 0, 3},
        {KIND_MEDIC_RIGHT, 1, 40, 250, 50, 0, 0}, {KIND_MEDIC_LEFT, 1, 500, 520, 50, 0, 0},
    };
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) game.targets[slot] = field[slot];
    game.enemy_timer = 1000;  // nothing spawns, nothing grows into an attack
    game.medic_timer = 1000;
    game.stage_frames = 900;
    game.damage_flash = 3;
    game.notice_w2 = 100;
    game.notice_w3 = 100;
    game.notice_life = 100;
    prepared = game;
}

// The board half faded in, after the run's name entry, with the bubbles of
// an ordinary title.
void prepare_ranking() {
    enter_ranking();
    game.entry_pending = 0;
    game.ranking_fade = RANKING_MID_FADE;
    for (int slot = 0; slot < 6; ++slot)
        game.bubbles[slot] = Bubble{1, 100 + 150 * slot, 200 + 50 * slot, 0, -1, 255, 1 + slot % 3, 0, false};
    prepared = game;
}

// The same board with nothing of the text kept from the frame before: every
// face looked up, every font opened and every text rendered again.
void ranking_frame_without_kept_text() {
    sdl_backend::forget_text_caches();
    ranking_frame();
}

// The same board over a ranking file of ten rows and 40 MB of junk behind
// them: the board reads the file every frame, and only its head counts.
void prepare_ranking_huge_file() {
    std::FILE* file = std::fopen("ranking/ranking.txt", "ab");
    if (file != nullptr) {
        const std::string junk(1 << 20, 'x');
        for (int mb = 0; mb < 40; ++mb) std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
    }
    prepare_ranking();
}

void prepare_nothing() { enter_title(); }
// A cleared picture shown again: no row changed, nothing reaches the window.
void show_picture_frame() { sdl_backend::show_picture(); }
// Every row changed (a full-screen rectangle of another colour each frame),
// written out and copied into the window whole.
void show_changed_picture_frame() {
    static int frame = 0;
    ++frame;
    platform::draw_rect(0, 0, 950, 600, platform::colour(frame & 1, 0, 0), 1);
    sdl_backend::show_picture();
}

Case cases[] = {
    {"title, 5 ordinary bubbles", ORDINARY_TARGET_MS, 1200, prepare_title_ordinary, true, title_frame, {}},
    {"title, 200 large bubbles (worst)", WORST_BUBBLES_TARGET_MS, 300, prepare_title_worst, true, title_frame, {}},
    {"stage, 10 targets, flashes, notices", ORDINARY_TARGET_MS, 1200, prepare_stage, true, play_frame, {}},
    {"same stage, its answers taped", 0, 1200, prepare_stage, true, play_frame, {}, true},
    {"ranking board mid-fade", ORDINARY_TARGET_MS, 1200, prepare_ranking, true, ranking_frame, {}},
    {"ranking board, text caches emptied", 0, 200, prepare_ranking, true, ranking_frame_without_kept_text, {}},
    {"ranking board, 40 MB ranking file", ORDINARY_TARGET_MS, 200, prepare_ranking_huge_file, true, ranking_frame, {}},
    {"clear, then present: nothing changed", 0, 1200, prepare_nothing, false, show_picture_frame, {}},
    {"present, every row changed: into window", 0, 1200, prepare_nothing, false, show_changed_picture_frame, {}},
};

double percentile(std::vector<double> times, double fraction) {
    std::sort(times.begin(), times.end());
    std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1) + 0.5);
    return times[std::min(at, times.size() - 1)];
}

void run_case(benchmark::State& state, Case* c) {
    c->prepare();
    if (c->taped) tape::start_recording();
    for (int frame = 0; frame < WARMUP_FRAMES; ++frame) {
        if (c->restore) game = prepared;
        platform::clear_screen();
        c->frame();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(c->frames));
    for (auto _ : state) {
        if (c->restore) game = prepared;
        const double start = thread_cpu_ms();
        platform::clear_screen();
        c->frame();
        sdl_backend::complete_picture();
        times.push_back(thread_cpu_ms() - start);
    }
    if (c->taped)
        tape_bytes_per_frame =
            static_cast<double>(tape::stop_recording().size()) / (WARMUP_FRAMES + static_cast<double>(times.size()));
    c->figures = {percentile(times, 0.5), percentile(times, 0.99), true};
    state.counters["median_ms"] = c->figures.median;
    state.counters["p99_ms"] = c->figures.p99;
    state.counters["budget_%"] = 100.0 * c->figures.median / FRAME_BUDGET_MS;
}

void print_summary() {
    std::printf("\n%-40s %10s %10s %8s  %s\n", "frame (CPU time per frame)", "median ms", "p99 ms", "budget", "target");
    for (const Case& c : cases) {
        if (!c.figures.measured) continue;
        std::string target = "reference";
        if (c.target_ms > 0) {
            char text[64];
            bool worst = c.target_ms > ORDINARY_TARGET_MS;
            bool met = worst ? c.figures.p99 < c.target_ms : c.figures.median <= c.target_ms;
            std::snprintf(text, sizeof text, "%s %.1f ms: %s", worst ? "p99 <" : "median <=", c.target_ms,
                          met ? "met" : "MISSED");
            target = text;
        }
        std::printf("%-40s %10.3f %10.3f %7.1f%%  %s\n", c.name, c.figures.median, c.figures.p99,
                    100.0 * c.figures.median / FRAME_BUDGET_MS, target.c_str());
    }
    const Figures& plain = cases[2].figures;
    const Figures& taped = cases[3].figures;
    if (plain.measured && taped.measured)
        std::printf("taping a stage frame: %+.3f ms a frame (median), %.1f tape bytes a frame before compression\n",
                    taped.median - plain.median, tape_bytes_per_frame);
    const Figures& on = cases[4].figures;
    const Figures& off = cases[5].figures;
    if (on.measured && off.measured)
        std::printf("ranking board: caches emptied every frame / kept = %.1f times the CPU time per frame (median)\n",
                    off.median / on.median);
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = take_flag(&argc, argv, "--smoke");
    use_headless_sdl();
    enter_game_folder();
    if (start_up() != 0) {
        std::fprintf(stderr, "bench_frames: the game did not start\n");
        return 1;
    }
    // Let the sounds finish decoding, so no decode competes with the frames.
    for (int i = 0; i < 100; ++i) {
        platform::process_messages();
        SDL_Delay(10);
    }
    for (Case& c : cases)
        benchmark::RegisterBenchmark(c.name, run_case, &c)
            ->Iterations(smoke ? SMOKE_FRAMES : c.frames)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    platform::end();
    return 0;
}
