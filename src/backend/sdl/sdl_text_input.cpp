// The modal text field of the name entry: its own loop of drawing,
// presenting and message pumping over a saved copy of the picture.
//
// The window module's pump hands the keyboard and input method events to
// handle_text_event() while the field is open. Only committed text
// (SDL_TEXTINPUT) is typed into the name; the composition (SDL_TEXTEDITING)
// is only shown, underlined at the caret, and while there is one the keys
// belong to the input method: Enter then commits it and does not end the
// field.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "text/sjis.h"

namespace sdl_backend {

namespace {

constexpr Uint32 CARET_BLINK_MS = 530;  // caret shown, then hidden, this long each
constexpr int CARET_WIDTH = 2;          // pixels

enum Outcome { TYPING, CONFIRMED, CANCELLED };

// The open text field; active only inside input_text().
struct TextField {
    bool active = false;
    std::string typed;          // Shift-JIS, at most max_bytes
    std::string composition;    // UTF-8, not yet committed
    int composition_caret = 0;  // characters into the composition
    std::size_t max_bytes = 0;
    bool cancel_allowed = false;
    bool composed_this_round = false;  // a composition was open in this pump
    Outcome outcome = TYPING;
} field;

// A copy of the whole picture, put back under the field in every frame.
std::vector<std::uint32_t> save_picture() {
    Canvas& picture = canvas();
    return std::vector<std::uint32_t>(picture.pixels(),
                                      picture.pixels() + static_cast<std::size_t>(picture.width()) * picture.height());
}

void restore_picture(const std::vector<std::uint32_t>& saved) {
    std::copy(saved.begin(), saved.end(), canvas().pixels());
}

// The first `characters` UTF-8 characters of `utf8`.
std::string utf8_prefix(const std::string& utf8, int characters) {
    std::size_t at = 0;
    for (int n = 0; n < characters && at < utf8.size(); ++n) {
        do ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80);
    }
    return utf8.substr(0, at);
}

void fill_white(const SDL_Rect& area) {
    canvas().fill(area.x, area.y, static_cast<std::int64_t>(area.x) + area.w,
                  static_cast<std::int64_t>(area.y) + area.h, 0xFFFFFF, 255);
}

// The typed text in white, the composition after it underlined, and the
// caret, shown in the first half of every blink period since `opened`.
void draw_field(int x, int y, Uint32 opened) {
    const SDL_Color white = {255, 255, 255, 255};
    int size = default_font_size();
    std::string typed = sjis::to_utf8_for_display(field.typed.data(), field.typed.size());
    int typed_width = default_font_width(typed);
    draw_default_font(x, y, typed, white);
    int caret_x = x + typed_width;
    if (!field.composition.empty()) {
        draw_default_font(x + typed_width, y, field.composition, white);
        int composed_width = default_font_width(typed + field.composition) - typed_width;
        fill_white({x + typed_width, y + size - 1, composed_width, 1});
        caret_x = x + default_font_width(typed + utf8_prefix(field.composition, field.composition_caret));
    }
    if ((SDL_GetTicks() - opened) / CARET_BLINK_MS % 2 == 0) fill_white({caret_x, y, CARET_WIDTH, size});
}

void set_composition(const char* utf8, int caret) {
    field.composition = utf8;
    field.composition_caret = std::max(0, caret);
    if (!field.composition.empty()) field.composed_this_round = true;
}

void handle_key(SDL_Keycode key) {
    // Keys pressed while composing belong to the input method.
    if (!field.composition.empty() || field.composed_this_round) return;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) field.outcome = CONFIRMED;
    if (key == SDLK_BACKSPACE) sjis::erase_last_character(&field.typed);
    if (key == SDLK_ESCAPE && field.cancel_allowed) field.outcome = CANCELLED;
}

}  // namespace

bool text_input_active() { return field.active; }

void handle_text_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_TEXTINPUT:
        field.composition.clear();
        sjis::append_typed_text(&field.typed, event.text.text, field.max_bytes);
        break;
    case SDL_TEXTEDITING: set_composition(event.edit.text, event.edit.start); break;
    case SDL_TEXTEDITING_EXT:  // a composition too long for SDL_TEXTEDITING; its text is ours to free
        set_composition(event.editExt.text, event.editExt.start);
        SDL_free(event.editExt.text);
        break;
    case SDL_KEYDOWN: handle_key(event.key.keysym.sym); break;
    default: break;
    }
}

}  // namespace sdl_backend

// ------------------------------------------ the door's operations (device.h)
namespace device {

using namespace sdl_backend;

int input_text(int x, int y, int max_bytes, char* buffer, int cancel_flag) {
    if (!window_open()) return -1;
    const std::vector<std::uint32_t> saved = save_picture();

    field = TextField();
    field.active = true;
    field.max_bytes = static_cast<std::size_t>(std::max(0, max_bytes));
    field.cancel_allowed = cancel_flag != 0;

    // The input method's candidate window opens beside the field.
    int size = default_font_size();
    const SDL_Rect on_picture{x, y, std::max(1, max_bytes * size / 2), size};
    SDL_Rect on_window = picture_to_window(on_picture);
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetTextInputRect(&on_window);
    SDL_StartTextInput();
    text_field_shown(&on_picture);

    Uint32 opened = SDL_GetTicks();
    int result = 0;
    while (field.outcome == TYPING) {
        restore_picture(saved);
        draw_field(x, y, opened);
        device::present();
        field.composed_this_round = !field.composition.empty();
        if (device::process_messages() != 0) {
            result = -1;  // the window was closed: the buffer is left as it was
            break;
        }
    }

    SDL_StopTextInput();
    text_field_shown(nullptr);
    field.active = false;
    restore_picture(saved);
    if (result == 0 && field.outcome == CONFIRMED && buffer != nullptr) {
        std::memcpy(buffer, field.typed.data(), field.typed.size());
        buffer[field.typed.size()] = '\0';
    }
    if (result == 0 && field.outcome == CANCELLED) result = 1;
    return result;
}

// The name entry of a replay: the field holds the recorded name for a
// while, over the picture, which is then put back as the field leaves it.
int show_typed_text(int x, int y, const char* typed, int frames) {
    if (!window_open()) return 0;
    const std::vector<std::uint32_t> saved = save_picture();
    field = TextField();
    field.typed = typed;
    const Uint32 opened = SDL_GetTicks();
    int result = 0;
    for (int frame = 0; frame < frames && result == 0; ++frame) {
        restore_picture(saved);
        draw_field(x, y, opened);
        device::present();
        if (device::process_messages() != 0) result = -1;
    }
    field = TextField();
    restore_picture(saved);
    return result;
}

}  // namespace device
