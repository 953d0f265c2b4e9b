// The window, the frame and the message pump of the SDL backend.
//
// init() opens a resizable window and the game's back buffer, a 950 by 600
// picture in our own memory (canvas.h). present() shows the picture scaled
// into the window between bars: where the machine has no graphics device it
// copies the picture straight into the window's own surface (one copy a
// frame, no renderer); elsewhere it uploads it to a streaming texture that a
// renderer scales on the GPU. Then it waits then waits on our own 60 Hz clock
// (frame_pacer.h): the display's refresh is no clock. process_messages()
// turns window events into the game's input state and stands the game still
// while the window is inactive.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/picture_view.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_diagnostics.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

namespace {

constexpr int CALIBRATION_WARMUP = 2;      // presents before the vsync measurement
constexpr int CALIBRATION_PRESENTS = 6;    // presents measured
constexpr double VSYNC_PERIOD_MS = 1000.0 / FRAME_RATE;
constexpr double VSYNC_TOLERANCE_MS = 0.4;  // a measured present period this close to 16.67 ms is real vsync
constexpr double VSYNC_SLACK = 0.5;         // with vsync kept, wait only for presents this much of a frame early
constexpr Uint32 INACTIVE_WAIT_MS = 100;    // event wait while inactive, between checks for a quit signal
constexpr Uint64 SPIN_BELOW_US = 1500;      // closer than this to a deadline, spin instead of sleeping
constexpr int MIN_WINDOW_DIVISOR = 5;       // the window shrinks to a fifth of the picture at most

// What the game asked for before init().
struct Settings {
    int windowed = 1;
    Uint8 background[3] = {0, 0, 0};
    std::string caption = "Varnholt";
};

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // the picture's copy that the renderer shows
    Canvas canvas;
    bool open = false;               // init() succeeded
    SDL_Surface* canvas_surface = nullptr;  // the canvas's memory as a surface, in the window surface's format
    bool vsync_kept = false;
    FramePacer pacer;
    bool quit = false;       // the window was closed or a quit was requested
    bool focused = true;     // the window has the keyboard focus
    bool minimised = false;
    bool hidden = false;
    bool cursor_shown = true;
    int lock_fd = -1;
    struct sigaction old_sigint {};
    struct sigaction old_sigterm {};
};

Settings settings;
Window win;
volatile std::sig_atomic_t quit_signal = 0;

void note_quit_signal(int) { quit_signal = 1; }

int fail(const char* reason, const char* detail = nullptr) {
    if (detail != nullptr && detail[0] != '\0') {
        std::fprintf(stderr, "Varnholt: %s (%s)\n", reason, detail);
    } else {
        std::fprintf(stderr, "Varnholt: %s\n", reason);
    }
    return -1;
}

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Without any display SDL silently picks an offscreen driver and the game
// would run in a window nobody sees; refuse instead.
bool display_available() {
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("SDL_VIDEODRIVER");
}

std::string lock_path_in_runtime_dir() {
    return env_set("XDG_RUNTIME_DIR") ? std::string(std::getenv("XDG_RUNTIME_DIR")) + "/varnholt.lock" : std::string();
}

std::string lock_path_in_tmp() { return "/tmp/varnholt-" + std::to_string(::getuid()) + ".lock"; }

// One copy of the game at a time: an exclusive lock on a file, which the OS
// drops when the process ends, so a crash leaves no stale lock. False only
// when another process holds it; a lock file that cannot be made at all
// does not keep the game from running.
bool take_instance_lock() {
    for (const std::string& path : {lock_path_in_runtime_dir(), lock_path_in_tmp()}) {
        if (path.empty()) continue;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        win.lock_fd = fd;
        return true;
    }
    return true;
}

void release_instance_lock() {
    if (win.lock_fd >= 0) ::close(win.lock_fd);
    win.lock_fd = -1;
}

void install_quit_signals() {
    quit_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &win.old_sigint);
    sigaction(SIGTERM, &action, &win.old_sigterm);
}

void restore_quit_signals() {
    sigaction(SIGINT, &win.old_sigint, nullptr);
    sigaction(SIGTERM, &win.old_sigterm, nullptr);
}

double now_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool display_near_60hz() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(win.window), &mode) != 0) return false;
    return mode.refresh_rate >= FRAME_RATE - 1 && mode.refresh_rate <= FRAME_RATE + 1;
}

// Presents a few black frames and measures them: only a real 60 Hz blank
// takes 16.67 ms a present (simulated vsync runs in whole milliseconds).
bool presents_take_a_frame(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    for (int i = 0; i < CALIBRATION_WARMUP; ++i) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    const double start = now_ms();
    for (int i = 0; i < CALIBRATION_PRESENTS; ++i) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    const double period = (now_ms() - start) / CALIBRATION_PRESENTS;
    return period > VSYNC_PERIOD_MS - VSYNC_TOLERANCE_MS && period < VSYNC_PERIOD_MS + VSYNC_TOLERANCE_MS;
}

// Without a graphics device OpenGL is Mesa's llvmpipe: measured here, 100 ms
// and 70 MB just to start it, and slower than a plain copy of the picture
// into the window's surface, which then shows the game instead. Asking for
// SDL's software renderer (SDL_RENDER_DRIVER=software) means the same.
bool wants_software_rendering() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver != nullptr && driver[0] != '\0') return SDL_strcasecmp(driver, "software") == 0;
#ifdef __linux__
    return ::access("/dev/dri", F_OK) != 0 && ::access("/dev/nvidia0", F_OK) != 0;
#else
    return false;
#endif
}

// Keeps vsync only where it is a true 60 Hz clock; everywhere else the
// renderer does not wait and our pacer keeps the time.
SDL_Renderer* create_renderer() {
    if (display_near_60hz()) {
        SDL_Renderer* renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer != nullptr) {
            SDL_RendererInfo info;
            const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            if (!software && presents_take_a_frame(renderer)) {
                win.vsync_kept = true;
                return renderer;
            }
            SDL_DestroyRenderer(renderer);
        }
    }
    win.vsync_kept = false;
    return SDL_CreateRenderer(win.window, -1, 0);
}

// The first window size: the picture's, shrunk to fit a smaller screen.
void first_window_size(int* width, int* height) {
    *width = PICTURE_WIDTH;
    *height = PICTURE_HEIGHT;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (usable.w >= PICTURE_WIDTH && usable.h >= PICTURE_HEIGHT) return;
    PictureView view = fit_picture(usable.w, usable.h, PICTURE_WIDTH, PICTURE_HEIGHT);
    *width = view.width;
    *height = view.height;
}

bool create_window() {
    int width = 0;
    int height = 0;
    first_window_size(&width, &height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.windowed == 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The game's texts are Shift-JIS; SDL wants the title in UTF-8.
    char* title = SDL_iconv_string("UTF-8", "CP932", settings.caption.c_str(), settings.caption.size() + 1);
    win.window = SDL_CreateWindow(title != nullptr ? title : settings.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, flags);
    SDL_free(title);
    if (win.window == nullptr) return false;
    SDL_SetWindowMinimumSize(win.window, PICTURE_WIDTH / MIN_WINDOW_DIVISOR, PICTURE_HEIGHT / MIN_WINDOW_DIVISOR);
    return true;
}

std::uint32_t background_rgb() {
    return (static_cast<std::uint32_t>(settings.background[0]) << 16) |
           (static_cast<std::uint32_t>(settings.background[1]) << 8) | settings.background[2];
}

// The back buffer, and what shows it: a renderer and its texture, or where
// none can be made (or none is wanted), the window's surface.
bool create_picture(bool draw_to_window_surface) {
    if (!draw_to_window_surface) win.renderer = create_renderer();
    if (win.renderer != nullptr) {
        win.picture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        PICTURE_WIDTH, PICTURE_HEIGHT);
        if (win.picture == nullptr) return false;
        SDL_SetTextureBlendMode(win.picture, SDL_BLENDMODE_NONE);
    } else if (SDL_GetWindowSurface(win.window) == nullptr) {
        return false;
    }
    win.canvas.resize(PICTURE_WIDTH, PICTURE_HEIGHT);
    win.canvas.clear(background_rgb());
    return true;
}

// The picture shown through the window's surface. The canvas's memory is
// wrapped, not copied, as a surface of the window surface's format where that
// is 32-bit RGB (the same bytes: the canvas's alpha byte is then unused), so
// an unscaled picture is a plain copy of rows and a scaled one may be
// smoothed; any other format is converted by SDL's blitter.
bool show_on_window_surface(const PictureView& view) {
    SDL_Surface* target = SDL_GetWindowSurface(win.window);
    if (target == nullptr) return false;
    const Uint32 format = target->format->format;
    const bool same_bytes = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    const Uint32 wanted = same_bytes ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    if (win.canvas_surface == nullptr || win.canvas_surface->format->format != wanted) {
        SDL_FreeSurface(win.canvas_surface);
        win.canvas_surface = SDL_CreateRGBSurfaceWithFormatFrom(win.canvas.pixels(), PICTURE_WIDTH, PICTURE_HEIGHT, 32,
                                                                win.canvas.pitch_bytes(), wanted);
        if (win.canvas_surface == nullptr) return false;
        SDL_SetSurfaceBlendMode(win.canvas_surface, SDL_BLENDMODE_NONE);
    }
    complete_picture();
    // The bars, then the picture.
    const Uint32 bar = SDL_MapRGB(target->format, settings.background[0], settings.background[1], settings.background[2]);
    const SDL_Rect bars[4] = {{0, 0, target->w, view.y},
                              {0, view.y + view.height, target->w, target->h - view.y - view.height},
                              {0, view.y, view.x, view.height},
                              {view.x + view.width, view.y, target->w - view.x - view.width, view.height}};
    for (const SDL_Rect& area : bars) {
        if (area.w > 0 && area.h > 0) SDL_FillRect(target, &area, bar);
    }
    SDL_Rect shown{view.x, view.y, view.width, view.height};
    int copied = 0;
    if (view.width == PICTURE_WIDTH && view.height == PICTURE_HEIGHT) {
        copied = SDL_BlitSurface(win.canvas_surface, nullptr, target, &shown);
    } else if (view.whole_scale || !same_bytes) {
        copied = SDL_BlitScaled(win.canvas_surface, nullptr, target, &shown);
    } else {
        copied = SDL_SoftStretchLinear(win.canvas_surface, nullptr, target, &shown);
    }
    return SDL_UpdateWindowSurface(win.window) == 0 && copied == 0;
}

// The picture shown through the renderer: uploaded, scaled by the renderer.
bool show_with_renderer(const PictureView& view) {
    const bool uploaded =
        SDL_UpdateTexture(win.picture, nullptr, win.canvas.pixels(), win.canvas.pitch_bytes()) == 0;
    SDL_SetRenderDrawBlendMode(win.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(win.renderer, settings.background[0], settings.background[1], settings.background[2], 255);
    SDL_RenderClear(win.renderer);
    SDL_SetTextureScaleMode(win.picture, view.whole_scale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect shown{view.x, view.y, view.width, view.height};
    const int copied = SDL_RenderCopy(win.renderer, win.picture, nullptr, &shown);
    SDL_RenderPresent(win.renderer);
    return uploaded && copied == 0;
}

void close_window() {
    SDL_FreeSurface(win.canvas_surface);
    win.canvas_surface = nullptr;
    if (win.picture != nullptr) SDL_DestroyTexture(win.picture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win.picture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    win.canvas.resize(0, 0);
}

// Sizes for the mapping between window points and picture pixels.
struct Sizes {
    int window_width = 0, window_height = 0, drawable_width = 0, drawable_height = 0;
    PictureView view;
};

Sizes current_sizes() {
    Sizes sizes;
    if (!win.open) return sizes;
    SDL_GetWindowSize(win.window, &sizes.window_width, &sizes.window_height);
    SDL_Surface* surface = win.renderer == nullptr ? SDL_GetWindowSurface(win.window) : nullptr;
    if (surface != nullptr) {
        sizes.drawable_width = surface->w;
        sizes.drawable_height = surface->h;
    } else {
        SDL_GetWindowSizeInPixels(win.window, &sizes.drawable_width, &sizes.drawable_height);
    }
    sizes.view = fit_picture(sizes.drawable_width, sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT);
    return sizes;
}

// Waits on the performance counter until `deadline`: sleeps while more than
// about a millisecond is left (sleeps overshoot), then spins.
void wait_until(Uint64 deadline) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    for (;;) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const Uint64 left_us = (deadline - now) * 1000000 / frequency;
        if (left_us > SPIN_BELOW_US) SDL_Delay(static_cast<Uint32>((left_us - 1000) / 1000));
    }
}

void toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(win.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool is_fullscreen_key(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) return false;
    if (key.keysym.scancode == SDL_SCANCODE_F11) return true;
    const bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

bool window_active() { return win.focused && !win.minimised && !win.hidden; }

// Platforms differ in which events they send on the way back (focus,
// restore, shown, exposed), so the window's own flags decide.
void recheck_window_flags(bool focus_event) {
    const Uint32 flags = SDL_GetWindowFlags(win.window);
    win.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    win.hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
    if (focus_event || (flags & SDL_WINDOW_INPUT_FOCUS) != 0) win.focused = true;
}

void handle_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: win.quit = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: win.focused = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: win.minimised = true; break;
        case SDL_WINDOWEVENT_HIDDEN: win.hidden = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: recheck_window_flags(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED: recheck_window_flags(false); break;
        default: break;
    }
}

bool is_text_event(const SDL_Event& event) {
    return event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING || event.type == SDL_TEXTEDITING_EXT ||
           event.type == SDL_KEYDOWN;
}

void handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        win.quit = true;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) handle_window_event(event.window);
    if (text_input_active() && is_text_event(event)) {
        handle_text_event(event);
        return;
    }
    // A long composition's text is ours to free when no text field takes it.
    if (event.type == SDL_TEXTEDITING_EXT) {
        SDL_free(event.editExt.text);
        return;
    }
    if (event.type == SDL_KEYDOWN && is_fullscreen_key(event.key)) toggle_fullscreen();
    handle_input_event(event);
}

// The window lost the focus, was minimised or hidden: the whole game stands
// still here, sounds held, until it is active again or closed.
void wait_while_inactive() {
    pause_sounds(true);
    SDL_Event event;
    while (!win.quit && !window_active()) {
        if (SDL_WaitEventTimeout(&event, INACTIVE_WAIT_MS) != 0) handle_event(event);
        if (quit_signal != 0) win.quit = true;
    }
    pause_sounds(false);
    restart_pacer(win.pacer);
}

}  // namespace

const char* presenter_name() {
    SDL_RendererInfo info{};
    if (win.renderer == nullptr) return "window surface";
    return SDL_GetRendererInfo(win.renderer, &info) == 0 && info.name != nullptr ? info.name : "?";
}
bool window_open() { return win.open; }
Canvas& canvas() { return win.canvas; }

void complete_picture() { win.canvas.pixels(); }

bool show_picture() {
    if (!win.open) return false;
    const PictureView view = current_sizes().view;
    return win.renderer != nullptr ? show_with_renderer(view) : show_on_window_surface(view);
}
SDL_Window* window() { return win.window; }

void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y) {
    const Sizes sizes = current_sizes();
    window_to_picture(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width,
                      sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT, window_x, window_y, picture_x, picture_y);
}

SDL_Rect picture_to_window(const SDL_Rect& area) {
    const Sizes sizes = current_sizes();
    const WindowArea shown =
        picture_to_window_area(sizes.view, sizes.window_width, sizes.window_height, sizes.drawable_width,
                               sizes.drawable_height, PICTURE_WIDTH, PICTURE_HEIGHT, area.x, area.y, area.w, area.h);
    return SDL_Rect{shown.x, shown.y, shown.width, shown.height};
}

bool vsync_kept() { return win.vsync_kept; }

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void set_window_mode(int windowed) { settings.windowed = windowed; }

// The picture is always 950 by 600, 32-bit; the refresh rate matters only
// to a full-screen mode, and ours is the desktop's own.
void set_graphics_mode(int, int, int, int) {}

void set_background_colour(int red, int green, int blue) {
    settings.background[0] = static_cast<Uint8>(SDL_clamp(red, 0, 255));
    settings.background[1] = static_cast<Uint8>(SDL_clamp(green, 0, 255));
    settings.background[2] = static_cast<Uint8>(SDL_clamp(blue, 0, 255));
}

void set_window_caption(const char* text) { settings.caption = text != nullptr ? text : ""; }

int init() {
    if (win.window != nullptr) return 0;
    if (!display_available()) return fail("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)");
    if (!take_instance_lock()) return fail("another copy of the game is already running");

    // Our own SIGINT/SIGTERM handlers; the window's surface is the plain
    // window framebuffer (0.06 ms a present instead of a simulated vsync).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool draw_to_window_surface = wants_software_rendering();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        release_instance_lock();
        return fail("cannot start the video system", SDL_GetError());
    }
    // SDL starts text input with the video system: an active input method
    // would swallow the game's keys.
    SDL_StopTextInput();

    const char* failure = nullptr;
    if (!create_window()) {
        failure = "cannot open the window";
    } else if (!create_picture(draw_to_window_surface)) {
        failure = "cannot create the picture buffer";
    }
    if (failure != nullptr) {
        fail(failure, SDL_GetError());
        close_window();
        SDL_Quit();
        release_instance_lock();
        return -1;
    }

    IMG_Init(IMG_INIT_PNG);
    open_sound();
    install_quit_signals();
    reset_input();
    win.quit = false;
    win.focused = true;
    win.minimised = false;
    win.hidden = false;
    win.cursor_shown = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    win.pacer = make_pacer(SDL_GetPerformanceFrequency(), FRAME_RATE, win.vsync_kept ? VSYNC_SLACK : 0.0);
    win.open = true;
    return 0;
}

void end() {
    if (win.window == nullptr) return;
    win.open = false;
    shutdown_text();
    release_pictures();
    close_sound();
    close_window();
    IMG_Quit();
    SDL_Quit();
    restore_quit_signals();
    release_instance_lock();
    reset_input();
}

// There is one picture to draw into, the back buffer.
void set_draw_target(int) {}

int clear_screen() {
    if (!window_open()) return -1;
    win.canvas.clear(background_rgb());
    return 0;
}

int present() {
    if (!win.open) return -1;
    const bool shown = show_picture();
    // Then wait until the next frame is due.
    wait_until(next_frame_deadline(win.pacer, SDL_GetPerformanceCounter()));
    return shown ? 0 : -1;
}

int process_messages() {
    if (win.window == nullptr) return -1;
    if (win.quit) return -1;
    begin_input_frame();
    // Every waiting event, also those pushed after an earlier wait:
    // SDL_PollEvent would stop at a marker that SDL_WaitEventTimeout leaves.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(event);
    if (quit_signal != 0) win.quit = true;
    if (!win.quit && !window_active()) wait_while_inactive();
    start_decoded_sounds();
    return win.quit ? -1 : 0;
}

void set_system_cursor_visible(int show) {
    const bool wanted = show != 0;
    if (wanted == win.cursor_shown) return;
    win.cursor_shown = wanted;
    if (win.window != nullptr) SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
}

void screen_size(int* width, int* height, int* depth) {
    if (width != nullptr) *width = PICTURE_WIDTH;
    if (height != nullptr) *height = PICTURE_HEIGHT;
    if (depth != nullptr) *depth = 32;
}

}  // namespace platform
