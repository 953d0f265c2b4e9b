// The crosshair at the mouse and one line of centred text.
#include "game/screen_text.h"

#include <cstring>

namespace {

constexpr int CROSSHAIR_LEFT = 29;    // pixels from the picture's left edge to the mouse point
constexpr int CROSSHAIR_TOP = 28;     // pixels from its top edge to the mouse point
constexpr int CROSSHAIR_RIGHT = 35;   // pixels from the mouse point to its right edge
constexpr int CROSSHAIR_BOTTOM = 35;  // pixels from the mouse point to its bottom edge

// The crosshair picture belongs to draw_cursor alone. Its load is tried once,
// at the first call; a failed load stays -1 and is not retried.
bool cursor_loaded = false;
int cursor_image = platform::NO_HANDLE;

}  // namespace

void draw_cursor() {
    if (!cursor_loaded) {
        cursor_image = platform::load_image("img/cur.png");
        cursor_loaded = true;
    }
    int mouse_x = 0;
    int mouse_y = 0;
    platform::mouse_position(&mouse_x, &mouse_y);
    // The crosshair stands in for the pointer only strictly inside the
    // picture: column 0 and row 0 count as outside.
    // Inside strictly between 0 and the picture's size.
    bool inside = mouse_x > 0 && mouse_x < platform::SCREEN_WIDTH && mouse_y > 0 && mouse_y < platform::SCREEN_HEIGHT;
    platform::set_system_cursor_visible(inside ? 0 : 1);
    platform::draw_image_stretched(mouse_x - CROSSHAIR_LEFT, mouse_y - CROSSHAIR_TOP, mouse_x + CROSSHAIR_RIGHT,
                                   mouse_y + CROSSHAIR_BOTTOM, cursor_image, 1);
}

// Spaces count in the width, so a caption's leading or trailing spaces shift
// its visible characters off the centre. An odd width sits one pixel right.
void draw_centered_text(int y, const char* text, platform::Colour colour) {
    int screen_w = 0;
    int screen_h = 0;
    int depth = 0;
    platform::screen_size(&screen_w, &screen_h, &depth);
    int centre = screen_w / 2;
    int bytes = static_cast<int>(std::strlen(text));
    int w = platform::text_width(text, bytes, 0);
    platform::draw_text(centre - w / 2, y, text, colour, 0);
}
