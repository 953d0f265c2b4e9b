// The game's keyboard and mouse state, kept from SDL events.
//
// The state is ours, not SDL's: a key or button that went down since the
// last message pump reads as down once even when it was released within the
// same frame (a quick click), and SDL's polled mouse state knows nothing of
// the scaling between window and picture.
#include <SDL.h>

#include "backend/sdl/sdl_backend.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr int KEY_CODES = 256;  // DirectInput scan codes are one byte

// SDL scancodes of the keys the game may ask for, with their DirectInput
// scan codes (the PC keyboard's set-1 codes).
struct KeyCode {
    SDL_Scancode sdl;
    int direct_input;
};
constexpr KeyCode KEY_CODE_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_2, 3},       {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},      {SDL_SCANCODE_5, 6},          {SDL_SCANCODE_6, 7},       {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},      {SDL_SCANCODE_9, 10},         {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},   {SDL_SCANCODE_Q, 16},         {SDL_SCANCODE_W, 17},      {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},     {SDL_SCANCODE_T, 20},         {SDL_SCANCODE_Y, 21},      {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},     {SDL_SCANCODE_O, 24},         {SDL_SCANCODE_P, 25},      {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_S, 31},      {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},     {SDL_SCANCODE_G, 34},         {SDL_SCANCODE_H, 35},      {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},     {SDL_SCANCODE_L, 38},         {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},     {SDL_SCANCODE_C, 46},         {SDL_SCANCODE_V, 47},      {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},     {SDL_SCANCODE_M, 50},         {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_UP, 200},   {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_DOWN, 208},
};

struct Input {
    bool key_held[KEY_CODES] = {};
    bool key_pressed[KEY_CODES] = {};  // went down since the last message pump
    int buttons_held = 0;
    int buttons_pressed = 0;  // went down since the last message pump
    int wheel_steps = 0;
    int pointer_x = 0;  // window points, from the last pointer event
    int pointer_y = 0;
    bool pointer_in_window = false;  // else the pointer is read from the desktop
};

Input input;

int direct_input_code(SDL_Scancode scancode) {
    for (const KeyCode& key : KEY_CODE_TABLE) {
        if (key.sdl == scancode) return key.direct_input;
    }
    return 0;
}

int button_bit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return platform::MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return platform::MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

void note_pointer(int x, int y) {
    input.pointer_x = x;
    input.pointer_y = y;
    input.pointer_in_window = true;
}

// Outside the window SDL sends no motion; the desktop pointer, taken
// relative to the window, keeps the position true there.
void read_desktop_pointer(int* x, int* y) {
    *x = input.pointer_x;
    *y = input.pointer_y;
    if (window() == nullptr) return;
    int desktop_x = 0;
    int desktop_y = 0;
    int window_x = 0;
    int window_y = 0;
    SDL_GetGlobalMouseState(&desktop_x, &desktop_y);
    SDL_GetWindowPosition(window(), &window_x, &window_y);
    *x = desktop_x - window_x;
    *y = desktop_y - window_y;
}

}  // namespace

void reset_input() { input = Input{}; }

void begin_input_frame() {
    for (bool& pressed : input.key_pressed) pressed = false;
    input.buttons_pressed = 0;
}

void handle_input_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int code = direct_input_code(event.key.keysym.scancode);
        if (code == 0) break;
        const bool down = event.type == SDL_KEYDOWN;
        input.key_held[code] = down;
        if (down) input.key_pressed[code] = true;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        input.buttons_held |= button_bit(event.button.button);
        input.buttons_pressed |= button_bit(event.button.button);
        note_pointer(event.button.x, event.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        input.buttons_held &= ~button_bit(event.button.button);
        note_pointer(event.button.x, event.button.y);
        break;
    case SDL_MOUSEMOTION: note_pointer(event.motion.x, event.motion.y); break;
    case SDL_MOUSEWHEEL:
        input.wheel_steps += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) input.pointer_in_window = false;
        break;
    default: break;
    }
}

}  // namespace sdl_backend

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int key_state(int scan_code) {
    if (scan_code < 0 || scan_code >= KEY_CODES) return 0;
    return input.key_held[scan_code] || input.key_pressed[scan_code] ? 1 : 0;
}

void mouse_position(int* x, int* y) {
    int window_x = input.pointer_x;
    int window_y = input.pointer_y;
    if (!input.pointer_in_window) read_desktop_pointer(&window_x, &window_y);
    int picture_x = 0;
    int picture_y = 0;
    window_point_to_picture(window_x, window_y, &picture_x, &picture_y);
    if (x != nullptr) *x = picture_x;
    if (y != nullptr) *y = picture_y;
}

int mouse_buttons() { return input.buttons_held | input.buttons_pressed; }

int wheel_rotation(int reset) {
    const int steps = input.wheel_steps;
    if (reset == 1) input.wheel_steps = 0;
    return steps;
}

}  // namespace device
