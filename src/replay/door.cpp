// The platform door: the operations of platform.h whose answers steer the
// game, between the game and the backend (device.h).
//
// Live, each answer comes from the backend and goes on the tape while a run
// is recorded. Playing a replay, each answer comes from the tape. Watching,
// the backend still draws, sounds and pumps the window, and the watcher's
// own keys steer the showing (watch.cpp). Verifying, the backend is never
// started: no window, no sound, no wait, and no text is measured.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "os/files.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "replay/chance.h"
#include "replay/door.h"
#include "replay/honest_clock.h"
#include "replay/run_ticket.h"
#include "replay/tape.h"
#include "replay/watch.h"

namespace {

constexpr int POINTER_LIMIT = 1 << 24;  // pixels from the picture's corner, either way

struct Door {
    door::Playback playback = door::Playback::LIVE;
    honest_clock::Check clock_check;  // playing: the taped clock's check
    std::int64_t presents = 0;        // frames presented (playing)
    std::int64_t pointer_travel = 0;  // playing: pixels the pointer moved, |dx| + |dy|
    std::int64_t first_reading = -1;  // playing: the frames presented at the clock's first reading
    std::int64_t last_reading = -1;   // ... and at its last
    bool pointer_seen = false;
    int pointer_x = 0, pointer_y = 0;
    std::string run_ticket;  // the ticket the run the S key began was seeded from ("": none)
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

const honest_clock::Check& clock_check() { return state.clock_check; }
std::int64_t pointer_travel() { return state.pointer_travel; }
std::int64_t clock_frames() { return state.last_reading - state.first_reading; }
const std::string& run_ticket() { return state.run_ticket; }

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
    ++state.presents;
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
    if (tape::playing() && !tape_done()) {
        if (state.pointer_seen)
            state.pointer_travel += std::abs(live_x - state.pointer_x) + std::abs(live_y - state.pointer_y);
        state.pointer_seen = true;
        state.pointer_x = live_x;
        state.pointer_y = live_y;
    }
    if (x != nullptr) *x = live_x;
    if (y != nullptr) *y = live_y;
}

int mouse_buttons() { return tape::number(tape::BUTTONS, tape::playing() ? 0 : device::mouse_buttons()); }

int wheel_rotation(int reset) {
    const int live = tape::playing() ? 0 : device::wheel_rotation(reset);
    return tape::asked(tape::WHEEL, reset, live);
}

// Live, the device's clock (the game's backend keeps it at an honest pace,
// honest_clock.h); playing, the taped clock, checked as it is read.
int clock_ms() {
    if (!tape::playing()) return tape::number(tape::CLOCK, device::clock_ms());
    const int answer = tape::number(tape::CLOCK, 0);
    if (!tape::departed() && !tape::finished() && state.clock_check.fault == nullptr) {
        honest_clock::reading(state.clock_check, answer, state.presents);
        if (state.first_reading < 0) state.first_reading = state.presents;
        state.last_reading = state.presents;
        state.clock_check.fault_frame = static_cast<int>(tape::frames());
    }
    return answer;
}

// Live, the backend draws (from the game's generator) and nothing goes on
// the tape. Playing, the generator whose state the replay began with draws
// the same numbers again, whatever the backend; only a format 1 replay,
// which taped its draws, answers from the tape.
int random_int(int n) {
    if (!tape::playing()) return device::random_int(n);
    if (!tape::draws_taped()) return chance::draw(chance::game_generator(), n);
    const int answer = tape::asked(tape::RANDOM, n, 0);
    // A damaged tape never hands the game a draw outside 0..n.
    if (answer < 0 || answer > std::max(n, 0)) {
        tape::depart();
        return 0;
    }
    return answer;
}

// A replay's generator is in its start image: playing seeds nothing.
void seed_random() {
    if (!tape::playing()) device::seed_random();
}

// A ticket held (run_ticket.h) seeds the run as the server will check it;
// without one the run is seeded from the system's entropy as at start-up.
void seed_run() {
    state.run_ticket.clear();
    if (tape::playing()) return;
    run_ticket::Ticket ticket;
    if (!run_ticket::take(&ticket, static_cast<std::int64_t>(std::time(nullptr)))) return device::seed_random();
    chance::game_generator() = chance::ticket_generator(ticket.seed);
    state.run_ticket = ticket.id;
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
// results, a failure too. A failure ends the run there (status 1, the replay
// saved), and its replay ends at the same place.
bool read_file(const char* path, std::vector<char>& contents, std::size_t limit) {
    std::string read;
    if (!tape::playing()) {
        std::vector<char> bytes;
        const bool ok = files::read_into(path, bytes, limit);
        read.assign(bytes.begin(), bytes.end());
        if (tape::file_read(ok ? 0 : -1, &read) != 0) return false;
    } else if (tape::file_read(0, &read) != 0) {
        return false;
    }
    contents.insert(contents.end(), read.begin(), read.end());
    return true;
}

// The ranking file is never made by the game: one that vanished since it was
// read is not written again, and the save fails as a missing file does.
int replace_file(const char* path, const char* bytes, std::size_t length) {
    if (!tape::playing())
        return tape::number(tape::FILE_WRITE, files::replace_whole(path, bytes, length, files::EXISTING_ONLY));
    return tape::number(tape::FILE_WRITE, 0) != 0 ? -1 : 0;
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
