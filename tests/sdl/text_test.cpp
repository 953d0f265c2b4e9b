// Text of the SDL backend, headless: widths of the default font, what a text
// draw leaves in the picture, the font handles' caches and the modal text
// field. The quoted game texts are compiled to Shift-JIS.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "backend_fixture.h"
#include "platform/platform.h"

namespace {

using platform::colour;

struct Pixels {
    std::vector<std::uint32_t> rgb;
    Uint32 at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * backend_test::WIDTH + x]; }
};

Pixels read_picture() {
    Pixels p;
    EXPECT_TRUE(sdl_backend::read_picture(&p.rgb));
    return p;
}

// The box around every pixel that differs from `background`, and how many.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};

Ink ink_of(const Pixels& p, Uint32 background) {
    Ink ink;
    for (int y = 0; y < backend_test::HEIGHT; ++y)
        for (int x = 0; x < backend_test::WIDTH; ++x)
            if (p.at(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

using Text = backend_test::Backend;

TEST_F(Text, DefaultFontWidthsFollowTheGothicMetrics) {
    // IPAGothic at size N: full-width advance N, ASCII N/2 (rounded per glyph).
    struct Case {
        int size;
        const char* text;
        int bytes;
        int width;
    };
    const Case cases[] = {
        {16, "AB", 2, 16},   {30, "名", 2, 30}, {36, "10", 2, 36}, {23, "0001200", 7, 84},  // 12 pixels a digit at 23
        {16, "", 0, 0},      {16, "AB", 1, 8},  // only the first `bytes` bytes
        {16, "名前", 3, 16},                    // a lead byte cut from its pair is not measured
        {16, "AB", 40, 16},                     // the measure stops at the zero byte
        {16, "ABC", -1, 0},
    };
    // Measured before and after the text has been drawn (and kept) at its size.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            platform::set_font_size(c.size);
            EXPECT_EQ(platform::text_width(c.text, c.bytes, 0), c.width) << c.text << " at " << c.size;
            platform::draw_text(0, 0, c.text, colour(255, 255, 255), 0);
        }
    }
    int w = 0, h = 0, depth = 0;
    platform::screen_size(&w, &h, &depth);
    EXPECT_EQ(w, 950);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(depth, 32);
}

TEST_F(Text, DrawnTextIsUnsmoothedInItsColourInsideItsBox) {
    platform::set_font_size(30);
    platform::draw_text(100, 200, "名前", colour(255, 0, 0), 0);
    Pixels p = read_picture();
    Ink ink = ink_of(p, 0x000000);
    EXPECT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 100);
    EXPECT_GE(ink.top, 200);
    EXPECT_LT(ink.right, 160);
    EXPECT_LT(ink.bottom, 230);
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            if (p.at(x, y) != 0) {
                ASSERT_EQ(p.at(x, y), 0xFF0000u) << x << "," << y;
            }
}

TEST_F(Text, TextFollowsTheBlendModeInForce) {
    fill(colour(0, 0, 255));
    platform::set_font_size(30);
    platform::set_blend_mode(platform::BLEND_ALPHA, 128);
    platform::draw_text(100, 200, "■", colour(255, 0, 0), 0);
    platform::set_blend_mode(platform::BLEND_ALPHA, -5);  // clamped to 0: invisible
    platform::draw_text(300, 200, "■", colour(255, 0, 0), 0);
    platform::set_blend_mode(platform::BLEND_NONE, 255);
    Pixels p = read_picture();
    Ink ink = ink_of(p, 0x0000FF);
    ASSERT_GT(ink.count, 0);
    EXPECT_LT(ink.right, 300);
    Uint32 mixed = p.at((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    EXPECT_NEAR(static_cast<int>(mixed >> 16), 128, 1);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 1);
}

TEST_F(Text, FormattedTextIsNeverCutShort) {
    // 600 spaces push the W 4800 pixels right; it shows at x 100 only if the
    // whole formatted text was drawn.
    std::string spaces(600, ' ');
    platform::set_font_size(16);
    platform::draw_format_text(100 - 8 * 600, 50, colour(255, 255, 255), "%s%c", spaces.c_str(), 'W');
    Ink ink = ink_of(read_picture(), 0x000000);
    EXPECT_GT(ink.count, 10);
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 108);
}

TEST_F(Text, NothingIsDrawnForAnEmptyTextOrAMissingFont) {
    platform::draw_text(10, 10, "", colour(255, 255, 255), 0);
    platform::draw_format_text(10, 10, colour(255, 255, 255), "%s", "");
    int font = platform::create_font("HG明朝E", 30, -1, 2, -1, -1, 0, -1);
    ASSERT_NE(font, platform::NO_HANDLE);
    platform::draw_text_font(10, 10, "", colour(255, 255, 255), font, 0, 0);
    platform::draw_text_font(10, 10, "名前", colour(255, 255, 255), platform::NO_HANDLE, 0, 0);
    platform::delete_font(font);
    platform::draw_text_font(10, 10, "名前", colour(255, 255, 255), font, 0, 0);  // deleted
    platform::delete_font(platform::NO_HANDLE);
    EXPECT_EQ(ink_of(read_picture(), 0x000000).count, 0);
}

TEST_F(Text, RankingBoardFontsAreCheapAndTheCacheStaysBounded) {
    // Three fonts made and deleted in every frame, as the ranking board does,
    // with a new score text each frame: handles come back, fonts are opened
    // once, and the kept texts stay within their bound.
    const int frames = 700;
    int first_handles[3] = {};
    std::size_t fonts_after_first_frame = 0;
    for (int frame = 0; frame < frames; ++frame) {
        int heading = platform::create_font("HG明朝E", 50, -1, 2, -1, -1, 0, -1);
        int rows = platform::create_font("HG明朝E", 36, -1, 2, -1, -1, 0, -1);
        int button = platform::create_font("HG明朝E", 24, -1, 2, -1, -1, 0, -1);
        platform::draw_text_font(350, 25, "ランキング", colour(255, 255, 255), heading, 0, 0);
        platform::draw_text_font(320, 96, "ななしさん", colour(255, 255, 255), rows, 0, 0);
        platform::draw_text_font(600, 96, std::to_string(frame).c_str(), colour(255, 255, 255), rows, 0, 0);
        platform::draw_text_font(790, 40, "タイトルへ", colour(255, 255, 255), button, 0, 0);
        if (frame == 0) {
            first_handles[0] = heading;
            first_handles[1] = rows;
            first_handles[2] = button;
            fonts_after_first_frame = sdl_backend::open_font_count();
        }
        EXPECT_EQ(heading, first_handles[0]);
        EXPECT_EQ(rows, first_handles[1]);
        EXPECT_EQ(button, first_handles[2]);
        platform::delete_font(heading);
        platform::delete_font(rows);
        platform::delete_font(button);
    }
    EXPECT_EQ(sdl_backend::live_font_handles(), 0);
    EXPECT_EQ(sdl_backend::open_font_count(), fonts_after_first_frame);
    EXPECT_GT(sdl_backend::cached_text_count(), 100u);
    EXPECT_LE(sdl_backend::cached_text_count(), 512u);

    // The heading was drawn in white with smoothed edges: pure white inside,
    // grey at the edges, nothing outside its line.
    Pixels p = read_picture();
    int white = 0, grey = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 340; x < 700; ++x) {
            Uint32 c = p.at(x, y);
            if (c == 0xFFFFFF) {
                ++white;
            } else if (c != 0 && (c & 0xFF) == (c >> 16)) {
                ++grey;
            }
        }
    EXPECT_GT(white, 200);
    EXPECT_GT(grey, 50);
}

// The picture of "ランキングAB" drawn with a new font of `face` at size 40.
std::vector<std::uint32_t> drawn_with(const char* face, int thickness) {
    platform::clear_screen();
    int font = platform::create_font(face, 40, thickness, 2, -1, -1, 0, -1);
    EXPECT_NE(font, platform::NO_HANDLE) << face;
    platform::draw_text_font(20, 20, "ランキングAB", colour(255, 255, 255), font, 0, 0);
    platform::delete_font(font);
    return read_picture().rgb;
}

TEST_F(Text, FacesThatAreNotInstalledAreReplacedByACloseOne) {
    struct Case {
        const char* face;      // as the game asks for it
        const char* drawn_as;  // an installed face that must look the same
        int thickness;         // of drawn_as; above 6 is bold
    };
    const Case cases[] = {
        {"HG明朝E", "IPAMincho", 9},  // a heavy Mincho: the Mincho made bold
        {"ＭＳ 明朝", "IPAMincho", -1},
        {"ＭＳ ゴシック", "IPAGothic", -1},
        {"no such face", "IPAGothic", -1},
    };
    for (const Case& c : cases) EXPECT_TRUE(drawn_with(c.face, -1) == drawn_with(c.drawn_as, c.thickness)) << c.face;
    EXPECT_FALSE(drawn_with("IPAMincho", -1) == drawn_with("IPAMincho", 9)) << "bold must show";
    EXPECT_FALSE(drawn_with("IPAMincho", -1) == drawn_with("IPAGothic", -1)) << "the faces must differ";
}

// The modal text field is driven by events pushed into SDL's queue: all that
// stands in the queue at the call arrives in the field's first pump, later
// ones from timers.
void push_text(const char* utf8) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void push_composition(const char* utf8) {
    SDL_Event e = {};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    e.edit.start = 1;
    SDL_PushEvent(&e);
}

// A composition too long for SDL_TEXTEDITING; the receiver frees its text.
void push_long_composition(const char* utf8) {
    SDL_Event e = {};
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.text = SDL_strdup(utf8);
    e.editExt.start = 0;
    SDL_PushEvent(&e);
}

// A key going down, or with `down` false coming up.
void push_key(SDL_Keycode key, bool down = true) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

Uint32 commit_composition(Uint32, void*) {
    push_text(u8"字");
    push_composition("");
    return 0;
}

Uint32 press_enter(Uint32 interval, void*) {
    push_key(SDLK_RETURN);
    return interval;
}

TEST_F(Text, TextFieldTypesCommittedTextAndEndsOnEnterOutsideAComposition) {
    platform::set_font_size(30);
    platform::draw_text(50, 50, "背景", colour(0, 255, 0), 0);
    Pixels before = read_picture();
    char buffer[16] = "old";

    push_text(u8"AB");
    push_text(u8"名前");
    push_key(SDLK_BACKSPACE);   // takes 前 whole
    push_key(SDLK_ESCAPE);      // no cancel with cancel_flag 0
    push_text(u8"あいうえお");  // 4 of 5 fit in 12 bytes; the rest is refused
    push_key(SDLK_BACKSPACE);
    push_key(SDLK_BACKSPACE);  // "AB名あい"
    push_long_composition(u8"とてもながいへんかんちゅうのぶんしょう");
    push_key(SDLK_RETURN);  // commits the composition, does not end the field
    push_composition(u8"かな");
    push_key(SDLK_RETURN);
    SDL_TimerID commit = SDL_AddTimer(100, commit_composition, nullptr);
    SDL_TimerID enter = SDL_AddTimer(250, press_enter, nullptr);

    int result = platform::input_text(385, 300, 12, buffer, 0);
    SDL_RemoveTimer(commit);
    SDL_RemoveTimer(enter);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(buffer), std::string("AB名あい字"));
    EXPECT_FALSE(sdl_backend::text_input_active());
    EXPECT_TRUE(read_picture().rgb == before.rgb) << "the picture is put back as it was";
}

// Characters whose Shift-JIS bytes stand at the edges of the lead-byte
// ranges (0x81-0x9F, 0xE0-0xFC) and the half-width katakana just outside
// them (0xA1, 0xDF), each typed after eleven bytes into the 12-byte field,
// then erased with Backspace: a double-byte one is refused at the limit and
// taken whole, a single-byte one fits and is erased alone.
TEST_F(Text, TextFieldCountsAndErasesCharactersByTheirShiftJisLeadByte) {
    struct Case {
        const char* utf8;
        const char* sjis;
    };
    const Case double_byte[] = {{u8"、", "\x81\x41"}, {u8"滌", "\x9F\xFC"}, {u8"漾", "\xE0\x40"}, {u8"黑", "\xFC\x4B"}};
    const Case single_byte[] = {{u8"｡", "\xA1"}, {u8"ﾟ", "\xDF"}};
    for (const Case& c : double_byte) {
        char buffer[16] = "old";
        push_text(u8"ABCDEFGHIJK");
        push_text(c.utf8);  // two bytes after eleven: refused
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0);
        EXPECT_EQ(std::string(buffer), "ABCDEFGHIJK") << c.sjis;

        push_text(u8"ABCDEFGHIJ");
        push_text(c.utf8);  // two bytes after ten: taken
        push_text(c.utf8);
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0);
        EXPECT_EQ(std::string(buffer), std::string("ABCDEFGHIJ") + c.sjis) << c.sjis;

        push_text(u8"A");
        push_text(c.utf8);
        push_text(c.utf8);
        push_key(SDLK_BACKSPACE);  // takes the last character whole
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0);
        EXPECT_EQ(std::string(buffer), std::string("A") + c.sjis) << c.sjis;
    }
    for (const Case& c : single_byte) {
        char buffer[16] = "old";
        push_text(u8"ABCDEFGHIJK");
        push_text(c.utf8);  // one byte after eleven: taken
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0);
        EXPECT_EQ(std::string(buffer), std::string("ABCDEFGHIJK") + c.sjis) << c.sjis;

        for (int i = 0; i < 4; ++i) push_text(c.utf8);
        push_key(SDLK_BACKSPACE);  // one byte, one character
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0);
        EXPECT_EQ(std::string(buffer), std::string(c.sjis) + c.sjis + c.sjis) << c.sjis;
    }
}

// The width of a text cut after its first byte: a lead byte cut from its
// partner is no character and measures nothing; any other byte, one that has
// no character included, is measured.
TEST_F(Text, TextWidthLeavesOutALeadByteCutFromItsPartner) {
    platform::set_font_size(20);
    for (unsigned char lead : {0x81, 0x9F, 0xE0, 0xFC}) {
        const char text[] = {static_cast<char>(lead), 0x40, 0};
        EXPECT_EQ(platform::text_width(text, 1, 0), 0) << std::hex << int(lead);
        EXPECT_EQ(platform::text_width(text, 2, 0), 20) << std::hex << int(lead);
    }
    for (unsigned char single : {0x80, 0xA0, 0xDF, 0xFD}) {
        const char text[] = {static_cast<char>(single), 0x40, 0};
        EXPECT_GT(platform::text_width(text, 1, 0), 0) << std::hex << int(single);
    }
}

// Esc in the name entry does not leave it (the field is modal), but a key
// still held when Enter ends the field is held when the game looks again:
// Esc kept down after the entry ends the game's loop as Esc anywhere does.
// One let go inside the field is not seen.
TEST_F(Text, EscStillHeldAfterTheNameEntryReachesTheGame) {
    struct Case {
        const char* what;
        bool released_in_the_field;
        int esc_after;
    };
    const Case cases[] = {
        {"held past Enter", false, 1},
        {"let go before Enter", true, 0},
    };
    for (const Case& c : cases) {
        char buffer[16] = "old";
        push_text(u8"AB");
        push_key(SDLK_ESCAPE);
        if (c.released_in_the_field) push_key(SDLK_ESCAPE, false);
        push_key(SDLK_RETURN);
        ASSERT_EQ(platform::input_text(385, 300, 12, buffer, 0), 0) << c.what;
        EXPECT_EQ(std::string(buffer), "AB") << c.what;
        push_key(SDLK_RETURN, false);
        ASSERT_EQ(platform::process_messages(), 0);  // the game's next pump
        EXPECT_EQ(platform::key_state(platform::KEY_ESC), c.esc_after) << c.what;
        push_key(SDLK_ESCAPE, false);
        ASSERT_EQ(platform::process_messages(), 0);
        EXPECT_EQ(platform::key_state(platform::KEY_ESC), 0) << c.what << ": a release after the field comes through";
    }
}

TEST_F(Text, EscWithCancelOrAClosedWindowLeavesTheNameAsItWas) {
    Pixels before = read_picture();
    char buffer[16] = "old";
    push_text(u8"ZZ");
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(platform::input_text(385, 300, 12, buffer, 1), 1);
    EXPECT_EQ(std::string(buffer), std::string("old"));

    push_text(u8"ZZ");
    push_key(SDLK_RETURN);  // in the same pump as the close: the close wins
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(platform::input_text(385, 300, 12, buffer, 0), -1);
    EXPECT_EQ(std::string(buffer), std::string("old"));
    EXPECT_TRUE(read_picture().rgb == before.rgb);
}

}  // namespace
