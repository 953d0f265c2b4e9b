// Preloaded into the real game by startup_probe: notes when the first frame
// is presented and when the last sound has been made ready to play (a chunk
// made by SDL_mixer from a file or from decoded samples), writes both (in ms
// since the exec, whose time the launcher leaves in VARNHOLT_PROBE_T0_NS) to
// the file VARNHOLT_PROBE_OUT, and ends the process once both are known, or
// 10 s after the first present with the sounds time as -1.
//
// The ending is watched by a thread of its own from the first present on: a
// frame that changed nothing presents nothing (sdl_present.cpp), so a title
// that stands still would otherwise never be looked at again. Until then the
// file VARNHOLT_PROBE_OUT.progress says how far the start got, for the
// launcher's message when a start never ends.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

std::atomic<int> decoded{0};
std::atomic<long long> last_decode_ns{0};
std::atomic<long long> first_present_ns{0};

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long env_number(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoll(text) : fallback;
}

long long t0_ns() { return env_number("VARNHOLT_PROBE_T0_NS", 0); }

long long sounds_wanted() { return env_number("VARNHOLT_PROBE_SOUNDS", 8); }

// How far the start got, rewritten at each step: whether a frame was
// presented, and when, and how many sounds are ready.
void note_progress() {
    const char* path = std::getenv("VARNHOLT_PROBE_OUT");
    if (path == nullptr) return;
    const std::string progress = std::string(path) + ".progress";
    if (std::FILE* out = std::fopen(progress.c_str(), "w")) {
        const long long first = first_present_ns.load();
        if (first == 0) {
            std::fprintf(out, "the game started, no frame presented yet, %d sounds ready\n", decoded.load());
        } else {
            std::fprintf(out, "first frame presented at %.1f ms, %d sounds ready\n",
                         static_cast<double>(first - t0_ns()) / 1e6, decoded.load());
        }
        std::fclose(out);
    }
}

void note_sound_ready() {
    last_decode_ns.store(now_ns());
    decoded.fetch_add(1);
    note_progress();
}

void report_and_exit() {
    const long long t0 = t0_ns();
    if (const char* path = std::getenv("VARNHOLT_PROBE_OUT")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            const bool all = decoded.load() >= sounds_wanted();
            std::fprintf(out, "%.3f %.3f\n", static_cast<double>(first_present_ns.load() - t0) / 1e6,
                         all ? static_cast<double>(last_decode_ns.load() - t0) / 1e6 : -1.0);
            std::fclose(out);
        }
    }
    _exit(0);
}

// From the first present: every 2 ms, whether the sounds are all ready or
// the 10 s are over.
void watch_the_end() {
    for (;;) {
        if (decoded.load() >= sounds_wanted()) report_and_exit();
        if (now_ns() - first_present_ns.load() > 10000000000LL) report_and_exit();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A frame was shown, through a renderer or the window's surface: the two
// ways the game presents (sdl_present.cpp), each watched below.
void note_present() {
    long long none = 0;
    if (!first_present_ns.compare_exchange_strong(none, now_ns())) return;
    note_progress();
    std::thread(watch_the_end).detach();
}

// Loaded into the game: the progress file says so before anything else.
__attribute__((constructor)) void note_loaded() { note_progress(); }

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    note_present();
}

// The window's surface is shown by the rectangles that changed.
extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
    static Update real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
    const int result = real(window, rects, count);
    note_present();
    return result;
}

extern "C" Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* source, int free_source) {
    using Load = Mix_Chunk* (*)(SDL_RWops*, int);
    static Load real = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "Mix_LoadWAV_RW"));
    Mix_Chunk* chunk = real(source, free_source);
    note_sound_ready();
    return chunk;
}

extern "C" Mix_Chunk* Mix_QuickLoad_RAW(Uint8* samples, Uint32 length) {
    using Load = Mix_Chunk* (*)(Uint8*, Uint32);
    static Load real = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "Mix_QuickLoad_RAW"));
    Mix_Chunk* chunk = real(samples, length);
    note_sound_ready();
    return chunk;
}
