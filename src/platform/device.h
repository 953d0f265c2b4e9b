// What each backend provides under the platform door.
//
// The operations of platform.h whose answers steer the game, or that cost
// time where nobody watches, go through the door (door.cpp): it tapes their
// answers while a run is recorded, and answers from the tape while a replay
// plays. The backend (SDL for the game, scripted for tests) implements them
// here, under the same names and with the same meaning as in platform.h;
// every other operation of platform.h the backend implements directly.
#pragma once

namespace device {

int init();
void end();
int clear_screen();
int present();
int process_messages();
int key_state(int scan_code);
void mouse_position(int* x, int* y);
int mouse_buttons();
int wheel_rotation(int reset);
int clock_ms();
// R(n) live: the SDL and headless backends draw from the game's generator
// (chance.h); the scripted one may hand out values a test queued.
int random_int(int n);
// Seeds the game's generator afresh: from the system's entropy (entropy.h),
// or as the scripted backend's test chose.
void seed_random();
int input_text(int x, int y, int max_bytes, char* buffer, int cancel_flag);
int text_width(const char* text, int bytes, int vertical);
int create_font(const char* face, int size, int thickness, int font_type, int charset, int edge_size, int italic,
                int handle);

// Shows a text field at (x, y) in the default font holding `typed`
// (Shift-JIS) for `frames` frames, with the window's messages pumped, then
// puts the back buffer back as it was: the name entry of a replay. 0, or -1
// when the window was closed meanwhile.
int show_typed_text(int x, int y, const char* typed, int frames);

// The program ends with a failure whose lines would reach no person (see
// platform::ending_with): the SDL backend shows `text` in a message box
// where a display has answered; the other backends do nothing.
void show_failure(const char* text);

}  // namespace device
