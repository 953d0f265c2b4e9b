// The window of the SDL backend: what the game asks for before init(), the
// start and the end of the window with every device, and the few window
// settings the game changes while it runs (clear colour, system cursor).
//
// init() takes the single-instance lock (os/single_copy.h), reads the
// player's settings once the display has answered (sdl_settings.cpp: a start
// refused says nothing of them), opens a resizable window as the player left
// it and the picture that shows in it (sdl_present.cpp), then sound,
// pictures and input; end() releases them in the opposite order, or, when
// the display broke under the game, ends the program (sdl_display_<os>.cpp).
// The session's own work around the window (the world ranking's sender, the
// last replay's writing, the settings' saving) is the game's to begin and
// end (game/session.h).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "backend/sdl/sdl_backend.h"
#include "os/single_copy.h"
#include "picture/picture_view.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr int MIN_WINDOW_DIVISOR = 5;  // the window shrinks to a fifth of the picture at most

// What the game asked for before init().
struct WindowRequest {
    int windowed = 1;
    int fullscreen_choice = platform::CHOICE_REMEMBERED;  // the player's, from the command line
    int muted_choice = platform::CHOICE_REMEMBERED;
    Uint8 background[3] = {0, 0, 0};
    std::string caption = "Varnholt";
};

WindowRequest request;
SDL_Window* game_window = nullptr;
bool window_is_open = false;  // init() succeeded
bool cursor_shown = true;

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

// SDL also falls back to its offscreen driver when the display named does
// not answer (refused, or resetting): an invisible game that never ends.
// Those drivers are taken only when chosen through SDL_VIDEODRIVER, as the
// tests and benchmarks do.
bool real_video_driver() {
    if (env_set("SDL_VIDEODRIVER")) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The first window size: the one the player left it at last time (the
// picture's the first time), shrunk to fit a smaller screen.
void first_window_size(int* width, int* height) {
    *width = player_settings().window_width;
    *height = player_settings().window_height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (usable.w >= *width && usable.h >= *height) return;
    PictureView view = fit_picture(usable.w, usable.h, PICTURE_WIDTH, PICTURE_HEIGHT);
    *width = view.width;
    *height = view.height;
}

// Full screen when the player's settings say so (the command line's choice
// or last time's), or when the game asked for it and the player chose nothing.
bool starts_full_screen() {
    const bool game_asks = request.windowed == 0 && request.fullscreen_choice == platform::CHOICE_REMEMBERED;
    return player_settings().fullscreen || game_asks;
}

bool create_window() {
    int width = 0;
    int height = 0;
    first_window_size(&width, &height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (starts_full_screen()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The game's texts are Shift-JIS; SDL wants the title in UTF-8.
    char* title = SDL_iconv_string("UTF-8", "CP932", request.caption.c_str(), request.caption.size() + 1);
    game_window = SDL_CreateWindow(title != nullptr ? title : request.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
    SDL_free(title);
    if (game_window == nullptr) return false;
    SDL_SetWindowMinimumSize(game_window, PICTURE_WIDTH / MIN_WINDOW_DIVISOR, PICTURE_HEIGHT / MIN_WINDOW_DIVISOR);
    return true;
}

void close_window() {
    destroy_picture();
    if (game_window != nullptr) SDL_DestroyWindow(game_window);
    game_window = nullptr;
}

}  // namespace

SDL_Window* window() { return game_window; }
bool window_open() { return window_is_open; }

std::uint32_t background_rgb() {
    return (static_cast<std::uint32_t>(request.background[0]) << 16) |
           (static_cast<std::uint32_t>(request.background[1]) << 8) | request.background[2];
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

void set_window_mode(int windowed) { request.windowed = windowed; }

void set_instance_file(const char* path) { single_copy::set_instance_file(path != nullptr ? path : ""); }

void set_player_choices(int fullscreen, int muted) {
    request.fullscreen_choice = fullscreen;
    request.muted_choice = muted;
}

// The picture is always 950 by 600, 32-bit; the refresh rate matters only
// to a full-screen mode, and ours is the desktop's own.
void set_graphics_mode(int, int, int, int) {}

void set_background_colour(int red, int green, int blue) {
    request.background[0] = static_cast<Uint8>(SDL_clamp(red, 0, 255));
    request.background[1] = static_cast<Uint8>(SDL_clamp(green, 0, 255));
    request.background[2] = static_cast<Uint8>(SDL_clamp(blue, 0, 255));
}

void set_window_caption(const char* text) { request.caption = text != nullptr ? text : ""; }

// There is one picture to draw into, the back buffer.
void set_draw_target(int) {}

void set_system_cursor_visible(int show) {
    const bool wanted = show != 0;
    if (wanted == cursor_shown) return;
    cursor_shown = wanted;
    if (game_window != nullptr) SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
}

void screen_size(int* width, int* height, int* depth) {
    if (width != nullptr) *width = PICTURE_WIDTH;
    if (height != nullptr) *height = PICTURE_HEIGHT;
    if (depth != nullptr) *depth = 32;
}

}  // namespace platform

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

// The watch over the display's start, for every way out of init().
struct DisplayStartWatch {
    DisplayStartWatch() { watch_display_start(); }
    ~DisplayStartWatch() { display_started(); }
    DisplayStartWatch(const DisplayStartWatch&) = delete;
    DisplayStartWatch& operator=(const DisplayStartWatch&) = delete;
};

int init() {
    if (game_window != nullptr) return 0;
    if (!display_available()) return fail(NO_DISPLAY);
    // The lock is taken only once the display has answered: a start that
    // hangs on a display must not keep the next copy out.
    if (!display_answers()) return fail("the display does not answer", display_name().c_str());
    if (!single_copy::take_lock()) return fail("another copy of the game is already running");

    // Our own SIGINT/SIGTERM handlers; the window's surface is the plain
    // window framebuffer (0.06 ms a present instead of a simulated vsync).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool draw_to_window_surface = wants_software_rendering();
    std::optional<DisplayStartWatch> watch(std::in_place);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        single_copy::release_lock();
        return fail("cannot start the video system", SDL_GetError());
    }
    if (!real_video_driver()) {
        SDL_Quit();
        single_copy::release_lock();
        return fail("the display does not answer", display_name().c_str());
    }
    handle_display_errors();
    // Read only once the display has answered: a start refused above says
    // one line, its reason, and nothing of the settings.
    load_player_settings(request.fullscreen_choice, request.muted_choice);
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
        single_copy::release_lock();
        return -1;
    }

    watch.reset();  // the window shows: the display answers
    go_on_after_display_loss(game_window);
    IMG_Init(IMG_INIT_PNG);
    open_sound();
    set_sound_output(player_settings().muted, player_settings().volume);
    single_copy::install_quit_signals();
    reset_input();
    reset_window_events();
    cursor_shown = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    start_frame_clock();
    window_is_open = true;
    return 0;
}

void end() {
    if (game_window == nullptr) return;
    window_is_open = false;
    // With the X display gone the window and the devices are left to the OS:
    // releasing them would speak to a dead connection.
    const bool lost = display_lost();
    if (lost && !release_after_display_loss()) {
        single_copy::release_lock();
        end_after_display_lost();
    }
    shutdown_text();
    release_pictures();
    close_sound();
    close_window();
    IMG_Quit();
    SDL_Quit();
    single_copy::restore_quit_signals();
    single_copy::release_lock();
    reset_input();
    if (lost) end_after_display_lost();
}

int clear_screen() {
    if (!window_open()) return -1;
    canvas().clear(background_rgb());
    return 0;
}

void show_failure(const char* text) {
    if (failure_box_possible()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Varnholt", text, nullptr);
}

}  // namespace device
