// Stand-ins for the text module until it lands; that module replaces this
// whole file. Text draws nothing here and measures 0 wide.
#include <cstdarg>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

bool text_input_active() { return false; }
void handle_text_event(const SDL_Event&) {}
void shutdown_text() {}

}  // namespace sdl_backend

namespace platform {

void set_font_size(int) {}
void draw_text(int, int, const char*, Colour, Colour) {}
void draw_format_text(int, int, Colour, const char*, ...) {}
int text_width(const char*, int, int) { return 0; }
int create_font(const char*, int, int, int, int, int, int, int) { return NO_HANDLE; }
void draw_text_font(int, int, const char*, Colour, int, Colour, int) {}
void delete_font(int) {}
int input_text(int, int, int, char* buffer, int) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
}

}  // namespace platform
