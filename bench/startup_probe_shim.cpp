// Preloaded into the real game by startup_probe: notes when the first frame
// is presented and when the last sound has been made ready to play (a chunk
// made by SDL_mixer from a file or from decoded samples), writes both (in ms
// since the exec, whose time the launcher leaves in VARNHOLT_PROBE_T0_NS) to
// the file VARNHOLT_PROBE_OUT, and ends the process once both are known, or
// 10 s after the first present with the sounds time as -1.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<int> decoded{0};
std::atomic<long long> last_decode_ns{0};
long long first_present_ns = 0;

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long env_number(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoll(text) : fallback;
}

void note_sound_ready() {
    last_decode_ns.store(now_ns());
    decoded.fetch_add(1);
}

void report_and_exit() {
    const long long t0 = env_number("VARNHOLT_PROBE_T0_NS", 0);
    if (const char* path = std::getenv("VARNHOLT_PROBE_OUT")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            const bool all = decoded.load() >= env_number("VARNHOLT_PROBE_SOUNDS", 8);
            std::fprintf(out, "%.3f %.3f\n", static_cast<double>(first_present_ns - t0) / 1e6,
                         all ? static_cast<double>(last_decode_ns.load() - t0) / 1e6 : -1.0);
            std::fclose(out);
        }
    }
    _exit(0);
}

// A frame was shown, through a renderer or the window's surface: the two
// ways the game presents (sdl_present.cpp), each watched below.
void note_present() {
    if (first_present_ns == 0) first_present_ns = now_ns();
    if (decoded.load() >= env_number("VARNHOLT_PROBE_SOUNDS", 8)) report_and_exit();
    if (now_ns() - first_present_ns > 10000000000LL) report_and_exit();
}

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
