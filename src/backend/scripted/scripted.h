// The scripted backend: platform.h for tests.
//
// A test sets the mouse, buttons, wheel, held keys and clock, queues the
// values that R(n) returns, and reads back a record of every draw, sound and
// cursor call and the number of presents. Nothing touches a display or a
// sound device. Tests include this header; game code never does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace scripted {

// ------------------------------------------------------------ the record
enum class Call {
    Clear,           // clear_screen
    Image,           // draw_image: x1,y1 = point, handle, transparent
    ImageStretched,  // draw_image_stretched: x1,y1,x2,y2, handle, transparent
    ImageFile,       // draw_image_file: x1,y1, text = path, transparent
    Rect,            // draw_rect: x1,y1,x2,y2, colour, fill
    Circle,          // draw_circle: x1,y1 = centre, x2 = radius, colour, fill
    Text,            // draw_text: x1,y1, text, colour
    FormatText,      // draw_format_text: x1,y1, text = formatted result, colour
    TextFont,        // draw_text_font: x1,y1, text, colour, handle = font
    TextInput,       // input_text: x1,y1, x2 = max bytes
};

// One draw call, with the blend mode and default font size in force.
struct DrawCall {
    Call call;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int handle = -1;  // picture or font handle
    int flag = 0;     // transparency flag or fill flag
    platform::Colour colour = 0;
    std::string text;       // Shift-JIS bytes, or a path
    int blend_mode = 0;     // blend mode in force
    int blend_param = 255;  // blend parameter in force, already clamped
    int font_size = 16;     // default font size in force
};

enum class SoundOp { Play, Stop, IsPlaying };
struct SoundCall {
    SoundOp op;
    int handle;
    int play_type = 0;  // Play only
    int restart = 0;    // Play only
    int result = 0;
};

struct Record {
    std::vector<DrawCall> draws;
    std::vector<SoundCall> sounds;
    std::vector<int> cursor_requests;       // every set_system_cursor_visible argument
    std::vector<std::string> image_loads;   // paths, in order of load_image
    std::vector<std::string> sound_loads;   // paths, in order of load_sound
    std::vector<std::string> font_creates;  // faces, in order of create_font
    int fonts_deleted = 0;
    int presents = 0;
    int pumps = 0;
    int seeds = 0;  // seed_random() calls: start-up and every S key
};

// Forgets every setting and record: a fresh machine with the mouse at (0, 0),
// no buttons, no keys, clock 0, no queued random values, cursor shown,
// default font 16, no blending, every file present.
void reset();

// The record since the last reset() or clear_record().
Record& record();
void clear_record();

// Draw calls of one kind, in order.
std::vector<DrawCall> draws_of(Call call);

// ----------------------------------------------------------- input
void set_mouse(int x, int y);
void set_buttons(int bits);  // platform::MOUSE_LEFT | MOUSE_RIGHT
void add_wheel(int steps);   // gathered until read with reset
void set_key(int scan_code, bool held);
void set_clock(int ms);  // what clock_ms() returns (masked to 31 bits)
void advance_clock(int ms);

// --------------------------------------------------------- chance
// Queues values for R(n). Each call of random_int(n) takes the next value and
// fails the running test if it lies outside 0..n or if none is queued.
void queue_random(std::initializer_list<int> values);
void queue_random(int value);
int random_left();  // values still queued
// Every n passed to random_int(), in order.
const std::vector<int>& random_requests();
// With a seed set, random_int() draws from the game's generator (chance.h),
// seeded with it, when the queue is empty instead of failing (for long
// randomised runs); every later seeding (start-up, the S key) seeds it again
// from the same seed, the next stream each time.
void use_seeded_random(std::uint32_t seed);

// ----------------------------------------------------- window and files
// Files whose load fails (pictures and sounds): load_image / load_sound of
// these paths return -1.
void set_missing_file(const std::string& path);
// The text width model of the default font: ASCII bytes are size/2 wide,
// double-byte characters size wide (as the Gothic face the game uses).
int model_text_width(const char* text, int bytes, int size);

// Makes init() fail (return -1), as it does for a second copy of the game.
void fail_init(bool fail);
// Configuration recorded before init: caption, instance file, graphics mode,
// window mode, background colour, and whether init()/end() and
// set_draw_target ran.
struct Setup {
    std::string caption;
    std::string instance_file;
    int width = 0, height = 0, depth = 0, refresh = 0;
    int windowed = 0;
    int fullscreen_choice = platform::CHOICE_REMEMBERED;  // set_player_choices
    int muted_choice = platform::CHOICE_REMEMBERED;
    int background[3] = {0, 0, 0};
    int draw_target = 0;
    int inits = 0;
    int ends = 0;
    // The order of the configuration and init calls, by name.
    std::vector<std::string> order;
};
const Setup& setup();

// Makes process_messages() return -1 from now on (the window is closed).
void close_window();
// Makes present() or clear_screen() fail (return -1) from now on.
void fail_present(bool fail);
void fail_clear(bool fail);

// Called at the end of every present(), with the number of presents so far
// (1 for the first). Loops that present by themselves (the stage banner, the
// text field) are driven from here: the hook may set input or close_window().
void on_present(std::function<void(int presents)> hook);

// Sound state: a sound is playing after a play and silent after a stop;
// a test can end it as if it had finished.
void set_sound_playing(int handle, bool playing);

// The next input_text() call: the text typed (Shift-JIS) and how it ends.
// closed true ends it as if the window were closed (buffer not written).
// Without a queued answer input_text() fails the running test.
void queue_text_input(const std::string& typed, bool closed = false);

// State in force, for assertions.
int blend_mode();
int blend_param();
int font_size();
bool cursor_visible();
int live_fonts();  // created and not yet deleted

}  // namespace scripted
