// The scripted backend: every platform operation acts on a state that the
// test sets and reads back. Nothing here touches a display or a device.
#include "backend/scripted/scripted.h"

#include "platform/device.h"
#include "replay/chance.h"
#include "replay/replay_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace {

// A sound's handle is its index in Machine::sounds, so entries are appended and not removed until
// reset(); removing one would shift the handles after it.
struct Sound {
    bool playing = false;
};

struct TypedAnswer {
    std::string typed;
    bool closed = false;
};

// Everything the scripted machine holds; reset() makes a fresh one.
struct Machine {
    // What a test asserts on. clear_record() empties this alone, so input, settings and live
    // handles carry on across it; setup, below, goes only with reset().
    scripted::Record record;
    scripted::Setup setup;
    int mouse_x = 0, mouse_y = 0;
    int buttons = 0;
    int wheel = 0;
    std::set<int> keys;
    // Both setters mask this to 31 bits, so clock_ms() never returns a negative value.
    int clock = 0;
    std::deque<int> randoms;
    std::vector<int> random_requests;
    bool seeded = false;
    std::uint32_t seed = 0;     // use_seeded_random's seed
    std::uint64_t reseeds = 0;  // seed_random() calls since it was set
    // Compared as exact strings with the path passed to load_image, load_sound and
    // draw_image_file; another spelling of the same path does not match.
    std::set<std::string> missing;
    bool init_fails = false;
    bool window_closed = false;
    bool present_fails = false;
    bool clear_fails = false;
    std::function<void(int)> present_hook;
    std::vector<std::string> images;   // by handle
    std::vector<Sound> sounds;         // by handle
    std::map<int, std::string> fonts;  // live font handles
    // Grows with each create_font() and is not wound back by delete_font(), so a deleted font's
    // handle does not come back before reset().
    int next_font = 0;
    std::deque<TypedAnswer> typed;
    int blend_mode = platform::BLEND_NONE;
    int blend_param = 255;
    int font_size = 16;
    bool cursor_visible = true;
};

// One machine serves the whole process, so whatever a test leaves here is seen by the next one
// unless reset() runs between them.
Machine machine;

// Stamps the drawing state at the moment of the call, so a later set_blend_mode() or
// set_font_size() leaves earlier records as they were. The reference points into a vector: fill it
// in before anything else can draw or clear the record.
scripted::DrawCall& add_draw(scripted::Call call) {
    scripted::DrawCall draw;
    draw.call = call;
    draw.blend_mode = machine.blend_mode;
    draw.blend_param = machine.blend_param;
    draw.font_size = machine.font_size;
    machine.record.draws.push_back(draw);
    return machine.record.draws.back();
}

bool valid_sound(int handle) { return handle >= 0 && handle < static_cast<int>(machine.sounds.size()); }

// Logs the call and hands the result back, so that each sound operation records and returns the
// same value in one statement. The braces follow the field order of SoundCall.
int record_sound(scripted::SoundOp op, int handle, int type, int restart, int result) {
    machine.record.sounds.push_back({op, handle, type, restart, result});
    return result;
}

}  // namespace

// ------------------------------------------------------------ test control
namespace scripted {

// The game's generator lives outside the machine, so it has to be put back separately; otherwise a
// seeded test would leave its random state to the next one.
void reset() {
    machine = Machine{};
    chance::game_generator() = chance::Pcg32{};
}
// The reference stays valid across reset() and clear_record(), since both assign into the same
// object; what it shows is then empty.
Record& record() { return machine.record; }
void clear_record() { machine.record = Record{}; }

// Returns copies, so the result survives later draws and clear_record().
std::vector<DrawCall> draws_of(Call call) {
    std::vector<DrawCall> found;
    for (const DrawCall& draw : machine.record.draws)
        if (draw.call == call) found.push_back(draw);
    return found;
}

void set_mouse(int x, int y) {
    machine.mouse_x = x;
    machine.mouse_y = y;
}
void set_buttons(int bits) { machine.buttons = bits; }
void add_wheel(int steps) { machine.wheel += steps; }
// Keys are a set, not a count: holding a key twice still takes a single release, and releasing a
// key that is not held does nothing.
void set_key(int scan_code, bool held) {
    if (held)
        machine.keys.insert(scan_code);
    else
        machine.keys.erase(scan_code);
}
void set_clock(int ms) { machine.clock = ms & 0x7FFFFFFF; }
// The sum is made unsigned because a signed one could overflow. The clock wraps within 31 bits:
// from 0x7FFFFFFF, advancing by 1 gives 0.
void advance_clock(int ms) {
    machine.clock =
        static_cast<int>((static_cast<std::uint32_t>(machine.clock) + static_cast<std::uint32_t>(ms)) & 0x7FFFFFFFu);
}

void queue_random(std::initializer_list<int> values) {
    for (int value : values) machine.randoms.push_back(value);
}
void queue_random(int value) { machine.randoms.push_back(value); }
int random_left() { return static_cast<int>(machine.randoms.size()); }
const std::vector<int>& random_requests() { return machine.random_requests; }
// Starts on stream 0; seed_random() then moves to streams 1, 2 and so on. Calling this again
// restarts that count, so the same seed repeats the same sequence. Values already queued are still
// served first.
void use_seeded_random(std::uint32_t seed) {
    machine.seeded = true;
    machine.seed = seed;
    machine.reseeds = 0;
    chance::game_generator() = chance::seeded(seed, 0);
}

void set_missing_file(const std::string& path) { machine.missing.insert(path); }

// Stops at `bytes` or at the terminator, whichever comes first. At size 16, one ASCII letter and
// one double-byte character give 8 + 16 = 24.
int model_text_width(const char* text, int bytes, int size) {
    int width = 0;
    for (int i = 0; i < bytes && text[i] != '\0'; ++i) {
        // A lead byte whose second byte is cut off by the limit or the terminator counts as a
        // half-width byte, so the loop does not step past the end.
        if (platform::is_sjis_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < bytes && text[i + 1] != '\0') {
            width += size;
            ++i;
        } else {
            width += size / 2;
        }
    }
    return width;
}

void fail_init(bool fail) { machine.init_fails = fail; }
const Setup& setup() { return machine.setup; }
void close_window() { machine.window_closed = true; }
void fail_present(bool fail) { machine.present_fails = fail; }
void fail_clear(bool fail) { machine.clear_fails = fail; }
void on_present(std::function<void(int)> hook) { machine.present_hook = std::move(hook); }

void set_sound_playing(int handle, bool playing) {
    if (valid_sound(handle)) machine.sounds[handle].playing = playing;
}

void queue_text_input(const std::string& typed, bool closed) { machine.typed.push_back({typed, closed}); }

int blend_mode() { return machine.blend_mode; }
int blend_param() { return machine.blend_param; }
int font_size() { return machine.font_size; }
bool cursor_visible() { return machine.cursor_visible; }
int live_fonts() { return static_cast<int>(machine.fonts.size()); }

}  // namespace scripted

// ------------------------------------------------------ platform operations
namespace platform {

// The configuration calls below share one pattern: the fields keep the last values given, while
// `order` gains an entry per call, repeats included. A test can thus check both the final setup
// and the sequence.
void set_window_mode(int windowed) {
    machine.setup.windowed = windowed;
    machine.setup.order.push_back("window_mode");
}
void set_graphics_mode(int width, int height, int depth, int refresh_rate) {
    machine.setup.width = width;
    machine.setup.height = height;
    machine.setup.depth = depth;
    machine.setup.refresh = refresh_rate;
    machine.setup.order.push_back("graphics_mode");
}
void set_background_colour(int red, int green, int blue) {
    machine.setup.background[0] = red;
    machine.setup.background[1] = green;
    machine.setup.background[2] = blue;
    machine.setup.order.push_back("background_colour");
}
void set_window_caption(const char* text) {
    machine.setup.caption = text;
    machine.setup.order.push_back("caption");
}
void set_instance_file(const char* path) {
    machine.setup.instance_file = path;
    machine.setup.order.push_back("instance_file");
}
void set_player_choices(int fullscreen, int muted) {
    machine.setup.fullscreen_choice = fullscreen;
    machine.setup.muted_choice = muted;
    machine.setup.order.push_back("player_choices");
}
void set_draw_target(int target) {
    machine.setup.draw_target = target;
    machine.setup.order.push_back("draw_target");
}

// The attempt is recorded before the missing check, so failed loads show in image_loads too. A
// failed load uses up no handle: if the first path is missing and the second is not, the second
// gets handle 0.
int load_image(const char* path) {
    machine.record.image_loads.push_back(path);
    if (machine.missing.count(path)) return NO_HANDLE;
    machine.images.push_back(path);
    return static_cast<int>(machine.images.size()) - 1;
}

// NO_HANDLE leaves no record, so a picture that failed to load does not appear among the draws.
// Other handles are recorded without a check against the loaded images.
void draw_image(int x, int y, int handle, int transparent) {
    if (handle == NO_HANDLE) return;
    scripted::DrawCall& draw = add_draw(scripted::Call::Image);
    draw.x1 = x;
    draw.y1 = y;
    draw.handle = handle;
    draw.flag = transparent;
}

void draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
    if (handle == NO_HANDLE) return;
    scripted::DrawCall& draw = add_draw(scripted::Call::ImageStretched);
    draw.x1 = x1;
    draw.y1 = y1;
    draw.x2 = x2;
    draw.y2 = y2;
    draw.handle = handle;
    draw.flag = transparent;
}

// Draws straight from a path without a handle; a missing file leaves no trace in the record, not
// even in image_loads.
void draw_image_file(int x, int y, const char* path, int transparent) {
    if (machine.missing.count(path)) return;
    scripted::DrawCall& draw = add_draw(scripted::Call::ImageFile);
    draw.x1 = x;
    draw.y1 = y;
    draw.text = path;
    draw.flag = transparent;
}

int load_sound(const char* path, int buffers, int option) {
    (void)buffers;
    (void)option;
    machine.record.sound_loads.push_back(path);
    if (machine.missing.count(path)) return NO_HANDLE;
    machine.sounds.push_back(Sound{});
    return static_cast<int>(machine.sounds.size()) - 1;
}

// A bad handle is still recorded, with result -1, so a test can see the attempt. Nothing ends a
// sound by itself: it plays until stop_sound() or set_sound_playing().
int play_sound(int handle, int play_type, int restart) {
    if (!valid_sound(handle)) return record_sound(scripted::SoundOp::Play, handle, play_type, restart, -1);
    machine.sounds[handle].playing = true;
    return record_sound(scripted::SoundOp::Play, handle, play_type, restart, 0);
}

// Answers 1 for playing, 0 for silent and -1 for a bad handle. The query itself goes into the
// record, so sound counts in a test include it.
int is_sound_playing(int handle) {
    int result = valid_sound(handle) ? (machine.sounds[handle].playing ? 1 : 0) : -1;
    return record_sound(scripted::SoundOp::IsPlaying, handle, 0, 0, result);
}

int stop_sound(int handle) {
    if (!valid_sound(handle)) return record_sound(scripted::SoundOp::Stop, handle, 0, 0, -1);
    machine.sounds[handle].playing = false;
    return record_sound(scripted::SoundOp::Stop, handle, 0, 0, 0);
}

void set_system_cursor_visible(int show) {
    machine.record.cursor_requests.push_back(show);
    machine.cursor_visible = show != 0;
}

void set_blend_mode(int mode, int param) {
    machine.blend_mode = mode;
    // Clamped before it is stored, so records and blend_param() show the value in force: 300
    // becomes 255 and -5 becomes 0.
    machine.blend_param = std::clamp(param, 0, 255);
}

void draw_rect(int x1, int y1, int x2, int y2, Colour colour, int fill) {
    scripted::DrawCall& draw = add_draw(scripted::Call::Rect);
    draw.x1 = x1;
    draw.y1 = y1;
    draw.x2 = x2;
    draw.y2 = y2;
    draw.colour = colour;
    draw.flag = fill;
}

void draw_circle(int cx, int cy, int radius, Colour colour, int fill) {
    scripted::DrawCall& draw = add_draw(scripted::Call::Circle);
    draw.x1 = cx;
    draw.y1 = cy;
    draw.x2 = radius;
    draw.colour = colour;
    draw.flag = fill;
}

// Besides being stamped on later draws, this size is what text_width() measures with.
void set_font_size(int pixels) { machine.font_size = pixels; }

void draw_text(int x, int y, const char* text, Colour colour, Colour edge) {
    (void)edge;
    scripted::DrawCall& draw = add_draw(scripted::Call::Text);
    draw.x1 = x;
    draw.y1 = y;
    draw.text = text;
    draw.colour = colour;
}

void draw_format_text(int x, int y, Colour colour, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Formatted here so that the record holds the finished text; anything beyond 1023 bytes is cut
    // off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    scripted::DrawCall& draw = add_draw(scripted::Call::FormatText);
    draw.x1 = x;
    draw.y1 = y;
    draw.text = buffer;
    draw.colour = colour;
}

// Fixed values: set_graphics_mode() is recorded in the setup but does not change what this
// reports.
void screen_size(int* width, int* height, int* depth) {
    *width = SCREEN_WIDTH;
    *height = SCREEN_HEIGHT;
    *depth = 32;
}

void draw_text_font(int x, int y, const char* text, Colour colour, int font, Colour edge, int vertical) {
    (void)edge;
    (void)vertical;
    // Empty text leaves no record here, whereas draw_text() records it. The font is not looked up
    // among the live ones, so a draw with a deleted font is still recorded.
    if (font == NO_HANDLE || text[0] == '\0') return;
    scripted::DrawCall& draw = add_draw(scripted::Call::TextFont);
    draw.x1 = x;
    draw.y1 = y;
    draw.text = text;
    draw.colour = colour;
    draw.handle = font;
}

void delete_font(int font) {
    // erase() returns 0 for an unknown or already deleted font, so fonts_deleted counts each font
    // once.
    if (machine.fonts.erase(font)) ++machine.record.fonts_deleted;
}

// The session's calls, in the order the game makes them; nothing is sent or
// saved here (the replays' writing is the replay folder's own, awaited as in
// the game).
void start_world_sending() { machine.setup.order.push_back("start_world_sending"); }
void save_settings() { machine.setup.order.push_back("save_settings"); }
void stop_world_sending() { machine.setup.order.push_back("stop_world_sending"); }

}  // namespace platform

// ------------------------------------------ the door's operations (device.h)
namespace device {

// A failed start still enters `order` but not `inits`, which counts successes.
int init() {
    machine.setup.order.push_back("init");
    if (machine.init_fails) return -1;
    ++machine.setup.inits;
    return 0;
}

void end() {
    wait_for_replay_writes();  // as the game's end does: every replay is on the disk
    machine.setup.order.push_back("end");
    ++machine.setup.ends;
}

int clear_screen() {
    if (machine.clear_fails) return -1;
    add_draw(scripted::Call::Clear);
    return 0;
}

int present() {
    // A failing present is not counted and does not run the hook, so a loop driven from the hook
    // has to end on the -1 itself.
    if (machine.present_fails) return -1;
    ++machine.record.presents;
    // The count is raised first, so the hook sees 1 on the first present. Input it sets, or a
    // close_window(), is already in force at the next process_messages() or input read.
    if (machine.present_hook) machine.present_hook(machine.record.presents);
    return 0;
}

int process_messages() {
    ++machine.record.pumps;
    return machine.window_closed ? -1 : 0;
}

int key_state(int scan_code) { return machine.keys.count(scan_code) ? 1 : 0; }

void mouse_position(int* x, int* y) {
    *x = machine.mouse_x;
    *y = machine.mouse_y;
}

int mouse_buttons() { return machine.buttons; }

// Steps add up until a read with a non-zero `reset`: after add_wheel(2) and add_wheel(-1), such a
// read returns 1 and the next one 0.
int wheel_rotation(int reset) {
    int steps = machine.wheel;
    if (reset) machine.wheel = 0;
    return steps;
}

int clock_ms() { return machine.clock; }

int random_int(int n) {
    // Logged before the value is chosen, so random_requests() also holds draws that came from the
    // generator or failed the test.
    machine.random_requests.push_back(n);
    if (machine.randoms.empty()) {
        if (machine.seeded) return chance::draw(chance::game_generator(), n);
        // ADD_FAILURE marks the test failed without stopping it, so a value must still be
        // returned; 0 lies in every R(n) with n of 0 or more.
        ADD_FAILURE() << "R(" << n << ") drawn with no value queued";
        return 0;
    }
    int value = machine.randoms.front();
    machine.randoms.pop_front();
    // The range includes n itself: R(3) accepts 0, 1, 2 and 3. A value outside it fails the test
    // but is still returned.
    if (value < 0 || value > n) ADD_FAILURE() << "queued value " << value << " lies outside R(" << n << ")";
    return value;
}

// The system's entropy stands in for the test's seed: each seeding takes the
// next stream of it, so a run seeded twice is the same run every time.
void seed_random() {
    ++machine.record.seeds;
    // Raised before use because use_seeded_random() has already taken stream 0. Without a seed,
    // the call is counted and the generator left alone.
    if (machine.seeded) chance::game_generator() = chance::seeded(machine.seed, ++machine.reseeds);
}

int input_text(int x, int y, int max_bytes, char* buffer, int cancel_flag) {
    (void)cancel_flag;
    // The record is filled in completely before device::present() below, because the hook run
    // there may draw or clear the record and leave this reference dangling. Its text stays empty,
    // as the typed bytes go to the buffer.
    scripted::DrawCall& draw = add_draw(scripted::Call::TextInput);
    draw.x1 = x;
    draw.y1 = y;
    draw.x2 = max_bytes;
    if (machine.typed.empty()) {
        ADD_FAILURE() << "input_text() called with no typed answer queued";
        return -1;
    }
    // Copied out before the pop destroys the queued entry; the hook may then queue further answers
    // without disturbing this one.
    TypedAnswer answer = machine.typed.front();
    machine.typed.pop_front();
    // The field presents and pumps like the frame loop while the player types.
    device::present();
    if (answer.closed) {
        // Set on the machine, not just reported here, so every later process_messages() also
        // returns -1 until reset().
        machine.window_closed = true;
        device::process_messages();
        return -1;
    }
    device::process_messages();
    // Whole characters only, up to the byte limit, as the real field types them.
    std::size_t length = 0;
    while (length < answer.typed.size()) {
        std::size_t step = platform::is_sjis_lead_byte(static_cast<unsigned char>(answer.typed[length])) ? 2 : 1;
        // A double-byte character that does not fit whole is dropped: with a limit of 5, three of
        // them (6 bytes) are cut to two (4 bytes). The max() matters because a negative limit
        // would turn into a huge unsigned one.
        if (length + step > static_cast<std::size_t>(std::max(max_bytes, 0))) break;
        length += step;
    }
    std::copy(answer.typed.begin(), answer.typed.begin() + static_cast<std::ptrdiff_t>(length), buffer);
    // The terminator comes on top of the limit, so the caller's buffer needs max_bytes + 1 bytes.
    buffer[length] = '\0';
    return 0;
}

int text_width(const char* text, int bytes, int vertical) {
    (void)vertical;
    return scripted::model_text_width(text, bytes, machine.font_size);
}

int create_font(const char* face, int size, int thickness, int font_type, int charset, int edge_size, int italic,
                int handle) {
    (void)thickness;
    (void)font_type;
    (void)charset;
    (void)edge_size;
    (void)italic;
    (void)handle;
    // Recorded as face/size, for example "Face/16"; the other attributes are not kept.
    machine.record.font_creates.push_back(std::string(face) + "/" + std::to_string(size));
    int font = machine.next_font++;
    machine.fonts[font] = face;
    return font;
}

// The recorded name stands in its field: one record, and the frames shown.
int show_typed_text(int x, int y, const char* typed, int frames) {
    // Shares its kind with input_text(), but here the record carries the text and leaves x2 at 0.
    // It is filled in before the first present for the same reason as there.
    scripted::DrawCall& draw = add_draw(scripted::Call::TextInput);
    draw.x1 = x;
    draw.y1 = y;
    draw.text = typed;
    for (int frame = 0; frame < frames; ++frame) {
        device::present();
        // Returns at the first pump that finds the window closed, so fewer than `frames` presents
        // may have run. With `frames` at 0 or below, only the record is made.
        if (device::process_messages() != 0) return -1;
    }
    return 0;
}

void show_failure(const char*) {}

}  // namespace device
