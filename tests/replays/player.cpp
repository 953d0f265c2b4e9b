// The player of the golden replays: plays the real game in an X server from
// outside, through what its window shows, as a person at the mouse would.
//
//   replay_player WINDOW BACKGROUND.rgb MODE NAME
//
// WINDOW is the game's X window, showing the first frame of stage 1.
// BACKGROUND.rgb is the play field's background as raw RGB bytes, 800 by 600:
// whatever in the field is not the background is a target (or its red hit
// box), and the biggest is shot first, being the nearest to attacking.
// MODE clear: weapon 1 in stage 1, 2 in stage 2, 3 in stage 3, every target
//             shot, and NAME typed on the board (through xdotool, which
//             sends Japanese text).
// MODE lose:  no shot: every life is lost in stage 1; A for the board.
// MODE esc:   three shots at the sky, then Esc mid-stage.
// Ends with Esc on the title after the board (clear, lose). Input goes
// through the XTest extension, loaded at run time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int FIELD_W = 800, FIELD_H = 550;  // the field above the weapon bar
constexpr int CELL = 10;
constexpr int CELLS_X = FIELD_W / CELL, CELLS_Y = FIELD_H / CELL;
constexpr int DIFFERENT = 60;              // sum of channel differences that is not background
constexpr int CELL_ON = 12;                // differing pixels that make a cell part of a thing
constexpr int FLASH_CELLS = 150;           // a thing this big is the damage flash over the field
constexpr int PARK_X = 400, PARK_Y = 590;  // the pointer between shots: its crosshair leaves the field

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

Display* display = nullptr;
Window window = 0;
FakeMotion fake_motion = nullptr;
FakeButton fake_button = nullptr;
FakeKey fake_key = nullptr;
std::vector<unsigned char> background;
XImage* picture = nullptr;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void grab() {
    if (picture != nullptr) XDestroyImage(picture);
    picture = XGetImage(display, window, 0, 0, 950, 600, AllPlanes, ZPixmap);
    if (picture == nullptr) {
        std::fprintf(stderr, "replay_player: the window is gone\n");
        std::exit(1);
    }
}

unsigned pixel(int x, int y) { return static_cast<unsigned>(XGetPixel(picture, x, y)) & 0xFFFFFF; }

void move(int x, int y) {
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &sx, &sy, &child);
    fake_motion(display, -1, sx, sy, 0);
    XFlush(display);
}

void button(unsigned b, bool down) {
    fake_button(display, b, down ? 1 : 0, 0);
    XFlush(display);
}

void click(unsigned b) {
    button(b, true);
    pause_ms(15);
    button(b, false);
}

void key(KeySym sym) {
    const unsigned code = XKeysymToKeycode(display, sym);
    fake_key(display, code, 1, 0);
    XFlush(display);
    pause_ms(30);
    fake_key(display, code, 0, 0);
    XFlush(display);
}

// The screens, each by a few pixels.
bool in_play() { return pixel(900, 300) == 0xFFFFFF && pixel(475, 300) != 0 && pixel(475, 300) != 0x050505; }
bool name_entry() { return pixel(375, 300) == 0xFFFFFF && pixel(380, 295) == 0x050505; }
bool board_ready() { return pixel(780, 60) == 0xFFFFFF && pixel(5, 300) == 0x050505; }
bool black_screen() { return pixel(900, 300) == 0 && pixel(50, 50) == 0; }
// Game over: its magenta "Aでランキング" under the white caption.
bool game_over() {
    for (int y = 340; y < 380; ++y)
        for (int x = 300; x < 650; ++x)
            if (pixel(x, y) == 0xFF00FF) return true;
    return false;
}

// The selected weapon: its box is yellow (unless a lock-out bar grows in it).
int weapon_in_hand() {
    const int box_x[3] = {10, 300, 560};
    for (int w = 0; w < 3; ++w)
        if (pixel(box_x[w], 595) == 0xFFFF00) return w;
    return -1;
}

struct Thing {
    int x, y, cells;
};

// Things in the field that are not the background, biggest first.
std::vector<Thing> things() {
    std::vector<int> on(CELLS_X * CELLS_Y, 0);
    for (int y = 0; y < FIELD_H; ++y)
        for (int x = 0; x < FIELD_W; ++x) {
            const unsigned c = pixel(x, y);
            const unsigned char* b = &background[(std::size_t(y) * 800 + x) * 3];
            const int diff =
                std::abs(int(c >> 16) - b[0]) + std::abs(int((c >> 8) & 0xFF) - b[1]) + std::abs(int(c & 0xFF) - b[2]);
            if (diff > DIFFERENT) on[(y / CELL) * CELLS_X + x / CELL] += 1;
        }
    std::vector<Thing> found;
    std::vector<char> seen(on.size(), 0);
    for (int start = 0; start < int(on.size()); ++start) {
        if (on[start] < CELL_ON || seen[start]) continue;
        long sx = 0, sy = 0;
        int cells = 0;
        std::vector<int> stack = {start};
        seen[start] = 1;
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            const int cx = cell % CELLS_X, cy = cell / CELLS_X;
            sx += cx * CELL + CELL / 2;
            sy += cy * CELL + CELL / 2;
            ++cells;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= CELLS_X || ny >= CELLS_Y) continue;
                    const int next = ny * CELLS_X + nx;
                    if (on[next] >= CELL_ON && !seen[next]) {
                        seen[next] = 1;
                        stack.push_back(next);
                    }
                }
        }
        if (cells < FLASH_CELLS) found.push_back({int(sx / cells), int(sy / cells), cells});
    }
    std::sort(found.begin(), found.end(), [](const Thing& a, const Thing& b) { return a.cells > b.cells; });
    return found;
}

// One shot at (x, y): the pointer stays there for the frame that fires it,
// then leaves the field so its crosshair is not taken for a target.
void shoot_at(int x, int y) {
    move(x, y);
    pause_ms(20);
    click(1);
    pause_ms(40);
    move(PARK_X, PARK_Y);
    pause_ms(20);
}

void play_clear(const char* name) {
    int stage = 1;
    bool was_playing = true;
    bool holding = false;
    int shots = 0;
    double last_right = 0, last_wheel = 0;
    for (;;) {
        grab();
        if (in_play()) {
            if (!was_playing) {
                ++stage;
                was_playing = true;
                shots = 0;
            }
            const int wanted = std::min(stage, 3) - 1;
            const int hand = weapon_in_hand();
            // One wheel step at a time: turns made during a lock-out wait in
            // the count, so the next goes only once the hand has changed.
            if (hand >= 0 && hand != wanted && now_s() - last_wheel > 1.2) {
                click(hand < wanted ? 4 : 5);
                last_wheel = now_s();
            }
            const std::vector<Thing> seen = things();
            if (seen.empty()) {
                pause_ms(15);
                continue;
            }
            const Thing& t = seen.front();
            if (wanted == 0) {
                // Weapon 1: six shots, then the reload and its lock-out.
                shoot_at(t.x, t.y);
                if (++shots >= 6) {
                    click(3);
                    shots = 0;
                    pause_ms(1020);
                }
            } else if (wanted == 1) {
                // Weapon 2: the right button reloads only an empty magazine.
                shoot_at(t.x, t.y);
                if (now_s() - last_right > 0.4) {
                    click(3);
                    last_right = now_s();
                }
            } else {
                // Weapon 3: the button held fires every seventh frame.
                if (!holding) {
                    button(1, true);
                    holding = true;
                }
                move(t.x, t.y);
                pause_ms(130);
                move(PARK_X, PARK_Y);
                pause_ms(20);
                if (now_s() - last_right > 0.5) {
                    click(3);
                    last_right = now_s();
                }
            }
            continue;
        }
        if (holding) {
            button(1, false);
            holding = false;
        }
        was_playing = false;
        if (name_entry()) {
            pause_ms(400);
            // Slowly: xdotool maps each character to a spare key in turn.
            // The first character after the map first changes can be lost:
            // one is typed and erased first.
            const std::string warm_up = "xdotool type --delay 300 'ヴ' && sleep 0.3 && xdotool key BackSpace";
            const std::string type = std::string("xdotool type --delay 300 '") + name + "'";
            if (std::system(warm_up.c_str()) != 0 || std::system(type.c_str()) != 0)
                std::fprintf(stderr, "replay_player: xdotool type failed\n");
            pause_ms(400);
            key(XK_Return);
            pause_ms(500);
        } else if (board_ready()) {
            break;
        } else if (game_over()) {
            key(XK_a);
            pause_ms(300);
        } else if (black_screen()) {
            // Stage clear takes a held button.
            move(100, 500);
            button(1, true);
            pause_ms(150);
            button(1, false);
            pause_ms(100);
        } else {
            pause_ms(50);
        }
    }
}

void wait_for(bool (*screen)(), int seconds) {
    const double end = now_s() + seconds;
    while (now_s() < end) {
        grab();
        if (screen()) return;
        pause_ms(100);
    }
    std::fprintf(stderr, "replay_player: a screen did not come\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: replay_player WINDOW BACKGROUND.rgb clear|lose|esc NAME\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    if (display == nullptr || xtest == nullptr) {
        std::fprintf(stderr, "replay_player: no X display or no XTest library\n");
        if (xtest != nullptr) dlclose(xtest);
        return 2;
    }
    fake_motion = reinterpret_cast<FakeMotion>(dlsym(xtest, "XTestFakeMotionEvent"));
    fake_button = reinterpret_cast<FakeButton>(dlsym(xtest, "XTestFakeButtonEvent"));
    fake_key = reinterpret_cast<FakeKey>(dlsym(xtest, "XTestFakeKeyEvent"));
    window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    std::ifstream bg(argv[2], std::ios::binary);
    background.assign(std::istreambuf_iterator<char>(bg), std::istreambuf_iterator<char>());
    if (fake_motion == nullptr || fake_button == nullptr || fake_key == nullptr ||
        background.size() != 800u * 600u * 3u) {
        dlclose(xtest);
        return 2;
    }

    const std::string mode = argv[3];
    if (mode == "clear") {
        play_clear(argv[4]);
    } else if (mode == "lose") {
        move(PARK_X, PARK_Y);
        wait_for(black_screen, 240);
        pause_ms(500);
        key(XK_a);
        wait_for(board_ready, 30);
    } else {
        for (int x : {200, 400, 600}) {
            shoot_at(x, 100);
            pause_ms(300);
        }
        pause_ms(2500);
        key(XK_Escape);
        dlclose(xtest);
        return 0;
    }
    // The board: "タイトルへ", then Esc on the title.
    pause_ms(300);
    move(850, 50);
    pause_ms(100);
    click(1);
    pause_ms(1000);
    key(XK_Escape);
    dlclose(xtest);
    return 0;
}
