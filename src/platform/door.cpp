// The platform door: the operations of platform.h whose answers steer the
// game, between the game and the backend (device.h).
//
// Live, each answer comes from the backend and goes on the tape while a run
// is recorded. Playing a replay, each answer comes from the tape. Watching,
// the backend still draws, sounds and pumps the window, and the watcher's
// own keys steer the showing (watch.cpp). Verifying, the backend is never
// started: no window, no sound, no wait, and no text is measured.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "platform/door.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/tape.h"
#include "platform/watch.h"

namespace {

constexpr int POINTER_LIMIT = 1 << 24;  // pixels from the picture's corner, either way

struct Door {
    door::Playback playback = door::Playback::LIVE;
};

Door state;

bool watching() { return state.playback == door::Playback::WATCH; }
bool verifying() { return state.playback == door::Playback::VERIFY; }

// The run is over for the tape: the rest of the frame gets neutral answers.
bool tape_done() { return tape::playing() && (tape::departed() || tape::finished()); }

}  // namespace

namespace door {

void set_playback(Playback playback) { state.playback = playback; }
Playback playback() { return state.playback; }

}  // namespace door

namespace platform {

int init() {
    if (verifying()) return 0;
    return device::init();
}

// A replay played back is over with the window: the door answers live again.
void end() {
    const bool verified = verifying();
    watch::reset();
    state = Door{};
    if (tape::playing()) tape::stop_playing();
    if (!verified) device::end();
}

int clear_screen() {
    if (tape::playing()) {
        if (watching()) device::clear_screen();
        return tape::number(tape::CLEAR, 0);
    }
    return tape::number(tape::CLEAR, device::clear_screen());
}

int present() {
    if (!tape::playing()) return tape::number(tape::PRESENT, device::present());
    const int answer = tape::number(tape::PRESENT, 0);
    if (watching()) watch::show_frame();
    return answer;
}

int process_messages() {
    if (!tape::playing()) return tape::number(tape::MESSAGES, device::process_messages());
    if (watching()) watch::pump_window();
    const int answer = tape::number(tape::MESSAGES, 0);
    return tape_done() ? -1 : answer;
}

int key_state(int scan_code) {
    const int live = tape::playing() ? 0 : device::key_state(scan_code);
    return tape::asked(tape::KEY, scan_code, live);
}

void mouse_position(int* x, int* y) {
    int live_x = 0;
    int live_y = 0;
    if (!tape::playing()) device::mouse_position(&live_x, &live_y);
    tape::mouse(&live_x, &live_y);
    // A damaged tape never puts the pointer where no screen reaches.
    if (live_x <= -POINTER_LIMIT || live_x >= POINTER_LIMIT || live_y <= -POINTER_LIMIT || live_y >= POINTER_LIMIT) {
        tape::depart();
        live_x = 0;
        live_y = 0;
    }
    if (x != nullptr) *x = live_x;
    if (y != nullptr) *y = live_y;
}

int mouse_buttons() { return tape::number(tape::BUTTONS, tape::playing() ? 0 : device::mouse_buttons()); }

int wheel_rotation(int reset) {
    const int live = tape::playing() ? 0 : device::wheel_rotation(reset);
    return tape::asked(tape::WHEEL, reset, live);
}

int clock_ms() { return tape::number(tape::CLOCK, tape::playing() ? 0 : device::clock_ms()); }

int random_int(int n) {
    const int live = tape::playing() ? 0 : device::random_int(n);
    const int answer = tape::asked(tape::RANDOM, n, live);
    // A damaged tape never hands the game a draw outside 0..n.
    if (answer < 0 || answer > std::max(n, 0)) {
        tape::depart();
        return 0;
    }
    return answer;
}

int input_text(int x, int y, int max_bytes, char* buffer, int cancel_flag) {
    std::string typed;
    if (!tape::playing()) {
        const int result = device::input_text(x, y, max_bytes, buffer, cancel_flag);
        if (result == 0 && buffer != nullptr) typed.assign(buffer, strnlen(buffer, std::max(0, max_bytes)));
        return tape::text_input(result, &typed);
    }
    int result = tape::text_input(0, &typed);
    // The recorded bytes must fit where the game asked for them.
    if (result == 0 &&
        (typed.size() > static_cast<std::size_t>(std::max(0, max_bytes)) || typed.find('\0') != std::string::npos)) {
        tape::depart();
        result = -1;
    }
    if (result == 0 && buffer != nullptr) {
        if (watching()) watch::show_typed_name(x, y, typed);
        std::memcpy(buffer, typed.data(), typed.size());
        buffer[typed.size()] = '\0';
    }
    return result;
}

// A replay played back neither reads nor writes: it gets the recorded
// results. A recorded failure ends the game (status 1) where no replay is
// saved, so a replay that holds one was not made by the game: it departs.
bool read_file(const char* path, std::vector<char>& contents, std::size_t limit) {
    std::string read;
    if (!tape::playing()) {
        std::vector<char> bytes;
        const bool ok = files::read_into(path, bytes, limit);
        read.assign(bytes.begin(), bytes.end());
        if (tape::file_read(ok ? 0 : -1, &read) != 0) return false;
    } else if (tape::file_read(0, &read) != 0) {
        tape::depart();
    }
    contents.insert(contents.end(), read.begin(), read.end());
    return true;
}

int replace_file(const char* path, const char* bytes, std::size_t length) {
    if (!tape::playing()) return tape::number(tape::FILE_WRITE, files::replace_whole(path, bytes, length));
    if (tape::number(tape::FILE_WRITE, 0) != 0) tape::depart();
    return 0;
}

int text_width(const char* text, int bytes, int vertical) {
    if (verifying()) return 0;
    return device::text_width(text, bytes, vertical);
}

int create_font(const char* face, int size, int thickness, int font_type, int charset, int edge_size, int italic,
                int handle) {
    if (verifying()) return NO_HANDLE;
    return device::create_font(face, size, thickness, font_type, charset, edge_size, italic, handle);
}

}  // namespace platform
