// Between the page and the game (web/README.md). The page's own input
// element, laid over the game's text field, is where an input method
// composes: the game tells the page where the field is, and the page hands
// back what is composed and typed. SDL's browser backend reads
// text from keypress events only, so a composition would never reach the
// name entry: the page calls these instead, and they become the events the
// desktop's input method gives (SDL_TEXTINPUT, SDL_TEXTEDITING), read by the
// text field as on the desktop (sdl_text_input.cpp).
#include <SDL.h>
#include <emscripten.h>

#include <cstring>

#include "backend/sdl/sdl_backend.h"

namespace {

// The length of the longest start of `text`, at most `room` bytes, that
// ends between two UTF-8 characters.
std::size_t whole_characters(const char* text, std::size_t room) {
    std::size_t length = std::strlen(text);
    if (length <= room) return length;
    length = room;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

namespace sdl_backend {

void text_field_shown(const SDL_Rect* area) {
    if (area == nullptr) {
        EM_ASM({
            if (Module.varnholtTextField) Module.varnholtTextField(0, 0, 0, 0, 0);
        });
        return;
    }
    EM_ASM(
        {
            if (Module.varnholtTextField) Module.varnholtTextField(1, $0, $1, $2, $3);
        },
        area->x, area->y, area->w, area->h);
}

}  // namespace sdl_backend

extern "C" {

// Text the input method (or a plain key) typed: UTF-8, any length.
EMSCRIPTEN_KEEPALIVE void web_text_input(const char* utf8) {
    if (utf8 == nullptr) return;
    const std::size_t room = sizeof(SDL_TextInputEvent::text) - 1;
    while (*utf8 != '\0') {
        const std::size_t length = whole_characters(utf8, room);
        if (length == 0) return;  // no character fits: not UTF-8
        SDL_Event event{};
        event.text.type = SDL_TEXTINPUT;
        event.text.timestamp = SDL_GetTicks();
        std::memcpy(event.text.text, utf8, length);
        SDL_PushEvent(&event);
        utf8 += length;
    }
}

// The composition under way (UTF-8; "" when it ended without text) and the
// cursor in it, in characters.
EMSCRIPTEN_KEEPALIVE void web_text_editing(const char* utf8, int cursor) {
    if (utf8 == nullptr) return;
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    const std::size_t length = std::strlen(utf8);
    if (length < sizeof(SDL_TextEditingEvent::text)) {
        std::memcpy(event.edit.text, utf8, length);
        event.edit.start = cursor;
    } else {
        // Too long for the event itself: the text field frees this copy.
        event.type = SDL_TEXTEDITING_EXT;
        event.editExt.text = SDL_strdup(utf8);
        event.editExt.start = cursor;
        if (event.editExt.text == nullptr) return;
    }
    event.edit.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&event) <= 0 && event.type == SDL_TEXTEDITING_EXT) SDL_free(event.editExt.text);
}

}  // extern "C"
