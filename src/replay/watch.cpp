// Watching a replay: the watcher's keys and the frames shown (see watch.h).
#include "replay/watch.h"

#include <string>

#include "platform/device.h"
#include "platform/platform.h"
#include "replay/door.h"
#include "replay/tape.h"

namespace {

constexpr int FAST_SPEED = 4;                               // frames played per frame shown at the fast speed
constexpr int NAME_SHOWN_FRAMES = 90;                       // the recorded name stands in its field this long, frames
constexpr int KEY_SPACE = 57, KEY_F = 33, KEY_RIGHT = 205;  // the watcher's keys, DirectInput scan codes
constexpr int MARK_FONT_SIZE = 12;                          // pixels: "REPLAY YYYY-MM-DD HH:MM" fits the box
constexpr int MARK_LEFT = 790, MARK_TOP = 580, MARK_RIGHT = 950, MARK_BOTTOM = 600;  // the mark's box

struct WatchKeys {
    bool space = false;
    bool fast = false;  // Right or F
    bool esc = false;
};

struct Watch {
    std::string mark;
    int mark_font = platform::NO_HANDLE;
    bool paused = false;
    bool fast = false;
    int frames_since_shown = 0;
    bool left = false;
    WatchKeys held;  // the watcher's keys as read at the last pump
};

Watch state;

void draw_mark() {
    if (state.mark_font == platform::NO_HANDLE)
        state.mark_font = device::create_font("IPAGothic", MARK_FONT_SIZE, -1, 2, -1, -1, 0, -1);
    platform::draw_rect(MARK_LEFT, MARK_TOP, MARK_RIGHT, MARK_BOTTOM, platform::colour(0, 0, 0), 1);
    platform::draw_text_font(MARK_LEFT + 4, MARK_TOP + 2, state.mark.c_str(), platform::colour(255, 64, 64),
                             state.mark_font, 0, 0);
}

// The watcher leaves: the tape answers no more, so the frame loop ends.
void leave() {
    state.left = true;
    tape::finish();
}

// The watcher's keys, read from the backend itself: the game's own reads
// are answered by the tape. A key counts when it goes down.
void read_watch_keys() {
    WatchKeys now;
    now.space = device::key_state(KEY_SPACE) != 0;
    now.fast = device::key_state(KEY_RIGHT) != 0 || device::key_state(KEY_F) != 0;
    now.esc = device::key_state(platform::KEY_ESC) != 0;
    if (now.space && !state.held.space) state.paused = !state.paused;
    if (now.fast && !state.held.fast) state.fast = !state.fast;
    if (now.esc && !state.held.esc) leave();
    state.held = now;
}

}  // namespace

namespace watch {

void pump_window() {
    if (device::process_messages() != 0) leave();
    read_watch_keys();
    while (state.paused && !state.left) {
        device::present();
        if (device::process_messages() != 0) leave();
        read_watch_keys();
    }
}

void show_frame() {
    state.frames_since_shown += 1;
    if (!state.fast || state.frames_since_shown >= FAST_SPEED) {
        draw_mark();
        device::present();
        state.frames_since_shown = 0;
    }
}

void show_typed_name(int x, int y, const std::string& typed) {
    if (device::show_typed_text(x, y, typed.c_str(), NAME_SHOWN_FRAMES) != 0) leave();
}

void reset() {
    if (state.mark_font != platform::NO_HANDLE) platform::delete_font(state.mark_font);
    state = Watch{};
}

}  // namespace watch

// Declared in door.h, for the replay files' side of the platform.
namespace door {

void set_watch_mark(const std::string& text) { state.mark = text; }
bool watcher_left() { return state.left; }

}  // namespace door
