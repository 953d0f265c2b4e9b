// The message pump: window events into the window's state, keys and the
// mouse into the game's input state, the player's own keys (full screen,
// mute, volume: never the game's input), and the standstill while the
// window is inactive.
#include <SDL.h>

#include "backend/sdl/sdl_backend.h"
#include "os/single_copy.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr Uint32 INACTIVE_WAIT_MS = 100;  // event wait while inactive, between checks for a quit signal

struct WindowEvents {
    bool quit = false;    // the window was closed or a quit was requested
    bool focused = true;  // the window has the keyboard focus
    bool minimised = false;
    bool hidden = false;
};

WindowEvents state;

bool full_screen() { return (SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN) != 0; }

void toggle_fullscreen() {
    const bool fullscreen = full_screen();
    if (SDL_SetWindowFullscreen(window(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        note_fullscreen(!fullscreen);
}

// F11, or Alt with either Enter.
bool is_fullscreen_key(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) return false;
    if (key.keysym.scancode == SDL_SCANCODE_F11) return true;
    const bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

// M, - and + (the keypad's too) change only what reaches the speakers: they
// are no input of the game. With Ctrl, Alt or the system key held they are
// left alone (they may be the desktop's).
bool handle_sound_key(const SDL_KeyboardEvent& key) {
    if ((key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
    switch (key.keysym.sym) {
    case SDLK_m:
        if (key.repeat == 0) toggle_mute();
        return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: change_volume(-1); return true;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // + without Shift on many keyboards
    case SDLK_KP_PLUS: change_volume(+1); return true;
    default: return false;
    }
}

bool window_active() { return state.focused && !state.minimised && !state.hidden; }

// Platforms differ in which events they send on the way back (focus,
// restore, shown, exposed), so the window's own flags decide.
void recheck_window_flags(bool focus_event) {
    const Uint32 flags = SDL_GetWindowFlags(window());
    state.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    state.hidden = (flags & SDL_WINDOW_HIDDEN) != 0;
    if (focus_event || (flags & SDL_WINDOW_INPUT_FOCUS) != 0) state.focused = true;
}

void handle_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: state.quit = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: state.focused = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: state.minimised = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Remembered for the next run: the size of the window, not of the screen.
        if (!full_screen()) note_window_size(event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_HIDDEN: state.hidden = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: recheck_window_flags(true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        // What the window showed may be gone: it gets the whole picture.
        show_whole_picture_next();
        recheck_window_flags(false);
        break;
    default: break;
    }
}

bool is_text_event(const SDL_Event& event) {
    return event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING || event.type == SDL_TEXTEDITING_EXT ||
           event.type == SDL_KEYDOWN;
}

void handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        state.quit = true;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) handle_window_event(event.window);
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) show_whole_picture_next();
    if (text_input_active() && is_text_event(event)) {
        handle_text_event(event);
        // The key is the field's, but the game's key state still learns that
        // it is down: a key held past the field's end (Esc, pressed to leave
        // the name entry) is held when the game looks again. Its release
        // comes through the game's input as every release does.
        if (event.type == SDL_KEYDOWN) handle_input_event(event);
        return;
    }
    // A long composition's text is ours to free when no text field takes it.
    if (event.type == SDL_TEXTEDITING_EXT) {
        SDL_free(event.editExt.text);
        return;
    }
    if (event.type == SDL_KEYDOWN && is_fullscreen_key(event.key)) toggle_fullscreen();
    if (event.type == SDL_KEYDOWN && handle_sound_key(event.key)) return;
    handle_input_event(event);
}

// The window lost the focus, was minimised or hidden: the whole game stands
// still here, sounds held, until it is active again or closed.
void wait_while_inactive() {
    pause_sounds(true);
    SDL_Event event;
    while (!state.quit && !window_active()) {
        if (SDL_WaitEventTimeout(&event, INACTIVE_WAIT_MS) != 0) handle_event(event);
        if (single_copy::quit_signalled() || display_lost()) state.quit = true;
    }
    pause_sounds(false);
    restart_frame_clock();
}

}  // namespace

void reset_window_events() { state = WindowEvents{}; }

}  // namespace sdl_backend

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int process_messages() {
    if (window() == nullptr) return -1;
    if (state.quit) return -1;
    begin_input_frame();
    // Every waiting event, also those pushed after an earlier wait:
    // SDL_PollEvent would stop at a marker that SDL_WaitEventTimeout leaves.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(event);
    // A lost display ends the game as a closed window does (end() gives the status).
    if (single_copy::quit_signalled() || display_lost()) state.quit = true;
    if (!state.quit && !window_active()) wait_while_inactive();
    start_decoded_sounds();
    save_player_settings(false);
    return state.quit ? -1 : 0;
}

}  // namespace device
