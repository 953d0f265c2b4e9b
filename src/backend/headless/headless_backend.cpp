// The headless backend: no window, no sound, no file of its own, a clock
// that stands still and R(n) from the game's generator (chance.h). The verifier (shell/verify.h) plays
// replays through the whole game on it, where only the tape's answers
// matter; the fuzzers and the ranking's kill test run on it too.
#include <cstdarg>

#include "os/entropy.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "replay/chance.h"

namespace platform {

void set_window_mode(int) {}
void set_graphics_mode(int, int, int, int) {}
void set_background_colour(int, int, int) {}
void set_window_caption(const char*) {}
void set_instance_file(const char*) {}
void set_draw_target(int) {}
int load_image(const char*) { return NO_HANDLE; }
void draw_image(int, int, int, int) {}
void draw_image_stretched(int, int, int, int, int, int) {}
void draw_image_file(int, int, const char*, int) {}
int load_sound(const char*, int, int) { return NO_HANDLE; }
int play_sound(int, int, int) { return -1; }
int is_sound_playing(int) { return -1; }
int stop_sound(int) { return -1; }
void set_system_cursor_visible(int) {}
void set_blend_mode(int, int) {}
void draw_rect(int, int, int, int, Colour, int) {}
void draw_circle(int, int, int, Colour, int) {}
void set_font_size(int) {}
void draw_text(int, int, const char*, Colour, Colour) {}
void draw_format_text(int, int, Colour, const char*, ...) {}
void screen_size(int* width, int* height, int* depth) {
    *width = 950;
    *height = 600;
    *depth = 32;
}
void draw_text_font(int, int, const char*, Colour, int, Colour, int) {}
void delete_font(int) {}

// The verifier has no player: no settings, no world ranking.
void start_world_sending() {}
void save_settings() {}
void stop_world_sending() {}

}  // namespace platform

namespace device {

int init() { return 0; }
void end() {}
int clear_screen() { return 0; }
int present() { return 0; }
int process_messages() { return 0; }
int key_state(int) { return 0; }
void mouse_position(int* x, int* y) {
    *x = 0;
    *y = 0;
}
int mouse_buttons() { return 0; }
int wheel_rotation(int) { return 0; }
int clock_ms() { return 0; }
int random_int(int n) { return chance::draw(chance::game_generator(), n); }
void seed_random() {
    std::uint64_t words[2] = {};
    entropy::fill(words);
    chance::game_generator() = chance::seeded(words[0], words[1]);
}
int input_text(int, int, int, char*, int) { return -1; }
int text_width(const char*, int, int) { return 0; }
int create_font(const char*, int, int, int, int, int, int, int) { return platform::NO_HANDLE; }
int show_typed_text(int, int, const char*, int) { return 0; }

void show_failure(const char*) {}

}  // namespace device
