// The bubble field: pale translucent bubbles that rise from the bottom edge
// of the title and ranking screens, swell when clicked and fade away.
#include "screens/bubbles.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace {

constexpr int SPAWN_Y = 600;              // pixels: bubbles start on the bottom edge
constexpr int SPAWN_X_MAX = 950;          // pixels: R(950), so the centre may sit on either border
constexpr int RISE = -1;                  // pixels per update
constexpr int SHADE = 255;                // red and green of the colour
constexpr int BLUE = 200;                 // blue of the colour
constexpr int LEAVE_ABOVE_Y = -10;        // pixels: a bubble whose y drops below this is freed
constexpr int PEAK_POP_COUNT = 30;        // the swell turns into the fade here
constexpr int RINGS = 7;                  // filled discs per bubble, smallest first
constexpr int RING_OPACITY = 24;          // opacity of the innermost disc at rest
constexpr int RING_OPACITY_STEP = 3;      // each larger disc is this much fainter
constexpr int HALO_OPACITY = 3;           // opacity of the halo at rest
constexpr int BUBBLE_CHANCE_RANGE = 400;  // R(400): a bubble when the draw is 0, 200 or 400
constexpr int BUBBLE_CHANCE_MODULO = 200;

// Size unit of a size class (1 small, 2 large, 3 middle); 0 for no size.
int size_unit(int size_class) {
    switch (size_class) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    default: return 0;
    }
}

}  // namespace

void spawn_bubble() {
    // Lowest free slot; with every slot taken nothing happens, no draw is made.
    int slot = 0;
    while (slot < BUBBLE_SLOTS && game.bubbles[slot].active != 0) ++slot;
    if (slot == BUBBLE_SLOTS) return;
    Bubble& b = game.bubbles[slot];

    b.x = platform::random_int(SPAWN_X_MAX);
    b.y = SPAWN_Y;
    b.dx = 0;
    b.dy = RISE;
    b.shade = SHADE;
    b.active = 1;
    // A class draw of 0 keeps the class of the slot's previous bubble (0, no
    // size, in a slot never used): kept as the game has always done it.
    const int size_class = platform::random_int(3);
    if (size_class != 0) b.size_class = size_class;
    b.pop_count = 0;
    b.popping = false;
}

void update_bubbles() {
    for (Bubble& b : game.bubbles) {
        if (b.active == 0) continue;
        b.x += b.dx;
        b.y += b.dy;
        if (!b.popping) {
            if (b.pop_count > 0) ++b.pop_count;  // untouched bubbles stay at 0
            if (b.pop_count >= PEAK_POP_COUNT) b.popping = true;
        } else {
            --b.pop_count;  // no lower limit: the opacities go negative and clamp to 0
        }
        if (b.y < LEAVE_ABOVE_Y) b.active = 0;
    }
}

void draw_bubbles() {
    for (const Bubble& b : game.bubbles) {
        const int u = size_unit(b.size_class);
        if (b.active != 1 || u == 0) continue;
        const platform::Colour c = platform::colour(b.shade, b.shade, BLUE);
        // Opacities are passed unclamped; the platform clamps them to 0..255.
        for (int k = 0; k < RINGS; ++k) {
            platform::set_blend_mode(platform::BLEND_ALPHA, b.pop_count + RING_OPACITY - RING_OPACITY_STEP * k);
            platform::draw_circle(b.x, b.y, u * (k + 2), c, 1);
        }
        platform::set_blend_mode(platform::BLEND_ALPHA, b.pop_count + HALO_OPACITY);
        platform::draw_circle(b.x, b.y, 16 * u, c, 1);
    }
    platform::set_blend_mode(platform::BLEND_NONE, 255);
}

void poke_bubbles() {
    int mouse_x = 0;
    int mouse_y = 0;
    platform::mouse_position(&mouse_x, &mouse_y);
    for (Bubble& b : game.bubbles) {
        const int u = size_unit(b.size_class);
        if (b.active != 1 || u == 0) continue;
        const int h = 8 * u;  // the radius of the largest disc; all four bounds inclusive
        if (b.x - h <= mouse_x && mouse_x <= b.x + h && b.y - h <= mouse_y && mouse_y <= b.y + h) ++b.pop_count;
    }
}

bool take_screen_click() {
    bool pressed = false;
    if (platform::mouse_button_down(platform::MOUSE_LEFT) && game.click_latch == 0) {
        game.click_latch = 1;
        platform::play_sound(game.shot_sound, platform::PLAY_ONCE, 1);
        poke_bubbles();
        pressed = true;
    }
    if (!platform::mouse_button_down(platform::MOUSE_LEFT) && game.click_latch != 0) game.click_latch = 0;
    return pressed;
}

void run_bubble_field() {
    const int chance = platform::random_int(BUBBLE_CHANCE_RANGE);
    if (chance % BUBBLE_CHANCE_MODULO == 0) spawn_bubble();
    draw_bubbles();
    update_bubbles();
}
