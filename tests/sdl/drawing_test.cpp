// Shapes, blending and pictures in the picture buffer, read back pixel by
// pixel (dummy video).
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdio>
#include <string>

#include "backend_fixture.h"

namespace {

using backend_test::Backend;
using backend_test::expect_picture;
using backend_test::HEIGHT;
using backend_test::WIDTH;

// Colours as 0xRRGGBB. The values read back are compared with these directly, so they carry no
// alpha byte, unlike the 0xAARRGGBB pixels that write_png stores.
constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t BLUE = 0x0000FF;
constexpr std::uint32_t RED = 0xFF0000;
constexpr std::uint32_t GREEN = 0x00FF00;

using PictureDrawing = Backend;

// The expected area is worked out afresh from the corners and handed to expect_picture as a
// yes-or-no rule per pixel, so stray pixels outside the rectangle count as much as missing ones
// inside it.
TEST_F(PictureDrawing, RectanglesCoverX1UpToX2InEitherCornerOrderClippedFilledOrOutlined) {
    struct Case {
        int x1, y1, x2, y2, fill;
    };
    const Case cases[] = {
        {10, 20, 15, 23, 1},   {15, 23, 10, 20, 1},                      // corners in either order: the same pixels
        {15, 20, 10, 23, 1},   {10, 20, 10, 40, 1},                      // mixed order; x1 == x2 draws nothing
        {-5, -5, 3, 2, 1},     {940, 590, 1000, 700, 1},                 // clipped at the picture's edges
        {0, 550, 264, 639, 1}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},  // far off: no overflow
        {10, 20, 15, 23, 0},   {23, 30, 10, 20, 0},                      // outline: the border pixels of the same area
        {10, 10, 11, 15, 0},   {10, 10, 15, 12, 0},                      // one pixel wide; two rows high
        {-5, -5, 3, 2, 0},     {940, 590, 1000, 700, 0},                 // outline partly off the picture
    };
    for (const Case& c : cases) {
        // Without a fresh black picture, red left by the case before would show up outside the
        // next rectangle.
        platform::clear_screen();
        platform::draw_rect(c.x1, c.y1, c.x2, c.y2, platform::colour(255, 0, 0), c.fill);
        // Sorts the corners: (15,23)-(10,20) becomes left 10, right 15, top 20, bottom 23, that is
        // columns 10 to 14 and rows 20 to 22. The wider type keeps right - 1 and bottom - 1 in
        // range for any int corner.
        const long long left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
        const long long top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
        auto inside = [&](int x, int y) {
            if (x < left || x >= right || y < top || y >= bottom) return false;
            // The border is found from the unclipped edges. For (-5,-5)-(3,2) only column 2 and
            // row 1 are on the picture, and no false border appears along its edge at x = 0 or y =
            // 0. In a rectangle one pixel wide, left equals right - 1, so every pixel is border.
            return c.fill != 0 || x == left || x == right - 1 || y == top || y == bottom - 1;
        };
        expect_picture(pixels(), inside, RED, BLACK,
                       "rect " + std::to_string(c.x1) + "," + std::to_string(c.y1) + "-" + std::to_string(c.x2) + "," +
                           std::to_string(c.y2) + " fill " + std::to_string(c.fill));
    }
}

// A red 4 by 4 PNG without an alpha channel.
std::string write_opaque_png(const std::string& folder) {
    // 24 bits a pixel leave no room for alpha, so the opacity seen when this picture is drawn
    // comes from the blend mode alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
    std::string path = folder + "/opaque.png";
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    return path;
}

TEST_F(PictureDrawing, BlendModeClampsItsOpacityAndStaysInForceForEveryKindOfDraw) {
    const int opaque = platform::load_image(write_opaque_png(folder).c_str());
    ASSERT_GE(opaque, 0);
    struct Case {
        int mode, param;
        // At 128 of 255, red gives 255 * 128 / 255 = 128 (0x80) and the blue beneath keeps 255 *
        // 127 / 255 = 127 (0x7F). 300 acts as 255 and -5 as 0, while BLEND_NONE ignores its
        // parameter and draws solid red.
        std::uint32_t expected;  // red at that opacity over blue
    };
    const Case cases[] = {
        {platform::BLEND_ALPHA, 128, 0x80007F}, {platform::BLEND_ALPHA, 255, RED}, {platform::BLEND_ALPHA, 300, RED},
        {platform::BLEND_ALPHA, 0, BLUE},       {platform::BLEND_ALPHA, -5, BLUE}, {platform::BLEND_NONE, 128, RED},
    };
    for (const Case& c : cases) {
        // The mode outlasts the draws it was set for, so it is put back before the background is
        // painted. Each case must start from solid blue, whatever the one before it left in force.
        platform::set_blend_mode(platform::BLEND_NONE, 255);
        fill(platform::colour(0, 0, 255));
        platform::set_blend_mode(c.mode, c.param);
        platform::draw_rect(10, 10, 20, 20, platform::colour(255, 0, 0), 1);
        platform::draw_rect(30, 10, 40, 20, platform::colour(255, 0, 0), 0);
        platform::draw_circle(60, 15, 4, platform::colour(255, 0, 0), 1);
        platform::draw_image(80, 10, opaque, 1);
        const std::vector<std::uint32_t> picture = pixels();
        const std::string what = "mode " + std::to_string(c.mode) + " param " + std::to_string(c.param);
        EXPECT_EQ(at(picture, 15, 15), c.expected) << what << ": filled rectangle";
        // Two sides meet in this pixel. If both blended it, red would rise to about 192 and blue
        // fall to about 63, instead of 128 and 127.
        EXPECT_EQ(at(picture, 30, 10), c.expected) << what << ": outline corner, drawn once";
        // x2 is exclusive, so 39 is the right-hand side of the outline from 30 to 40.
        EXPECT_EQ(at(picture, 39, 15), c.expected) << what << ": outline side";
        EXPECT_EQ(at(picture, 60, 15), c.expected) << what << ": disc";
        EXPECT_EQ(at(picture, 81, 11), c.expected) << what << ": picture";
        EXPECT_EQ(at(picture, 5, 5), BLUE) << what << ": outside every shape";
    }
    platform::set_blend_mode(platform::BLEND_NONE, 255);
}

TEST_F(PictureDrawing, DiscsCoverExactlyThePixelsWhoseCentreLiesWithinTheRadius) {
    struct Case {
        int cx, cy, radius;
    };
    const Case cases[] = {
        {475, 300, 0},   {475, 300, 1},    {475, 300, 2},       {475, 300, 3}, {475, 300, 4}, {475, 300, 7},
        {475, 300, 16},  {475, 300, 64},   {0, 300, 16},        {949, 0, 24},  // half and a quarter off the picture
        {475, 300, 300}, {475, 300, 2000}, {475, 300, INT_MAX},  // beyond the kept row tables; no overflow
    };
    for (int fill = 1; fill >= 0; --fill) {
        for (const Case& c : cases) {
            platform::clear_screen();
            platform::draw_circle(c.cx, c.cy, c.radius, platform::colour(0, 255, 0), fill);
            // The test is on squared distance, with the limit included. Radius 1 takes the centre
            // and its four direct neighbours, but not (476,301), whose squared distance is 2.
            // Radius 0 takes the centre alone. INT_MAX squared still fits in 64 bits.
            auto in_disc = [&](long long x, long long y) {
                return (x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy) <= static_cast<long long>(c.radius) * c.radius;
            };
            auto inside = [&](int x, int y) {
                // An outline pixel belongs to the disc and has at least one of its four direct
                // neighbours outside it; diagonals do not count. At radius 1 this drops the centre
                // and leaves four pixels. Neighbours off the picture are judged by the same
                // formula, so a circle cut by the picture's edge gets no line there, and radius
                // 2000 outlines nothing visible.
                if (!in_disc(x, y)) return false;
                return fill != 0 || !in_disc(x - 1, y) || !in_disc(x + 1, y) || !in_disc(x, y - 1) ||
                       !in_disc(x, y + 1);
            };
            expect_picture(pixels(), inside, GREEN, BLACK,
                           "circle at " + std::to_string(c.cx) + "," + std::to_string(c.cy) + " radius " +
                               std::to_string(c.radius) + " fill " + std::to_string(fill));
        }
    }
    platform::clear_screen();
    // Checked apart from the table because in_disc squares the radius: -1 would be expected to
    // look like 1.
    platform::draw_circle(475, 300, -1, platform::colour(0, 255, 0), 1);
    expect_picture(
        pixels(), [](int, int) { return false; }, GREEN, BLACK, "negative radius");
}

// A 2 by 2 PNG: red, green / blue, and one fully transparent pixel.
std::string write_png(const std::string& folder, const char* name, int width) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    Uint32* row0 = static_cast<Uint32*>(surface->pixels);
    // The pitch is in bytes and may exceed the width of the pixels, so the second row is reached
    // through a byte pointer.
    Uint32* row1 = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + surface->pitch);
    // Columns after the first are all green over transparent, so a picture three wide differs from
    // one two wide by a green pixel at column 2.
    for (int x = 0; x < width; ++x) {
        row0[x] = x == 0 ? 0xFFFF0000u : 0xFF00FF00u;
        row1[x] = x == 0 ? 0xFF0000FFu : 0x00000000u;
    }
    std::string path = folder + "/" + name;
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    return path;
}

// What the 2 by 2 picture shows at (x, y) when drawn over `area`, stretched
// (each picture pixel a block), or the background where it is transparent.
std::uint32_t expected_at(int x, int y, int left, int top, int block_width, int block_height,
                          std::uint32_t background) {
    // The caller must have checked that (x, y) lies in the drawn area. In the stretch to 8 by 6
    // the blocks are 4 by 3: x = 103 gives column 0, x = 104 column 1, and row 1 starts at y = 53.
    const int column = (x - left) / block_width;
    const int row = (y - top) / block_height;
    if (row == 0) return column == 0 ? RED : GREEN;
    return column == 0 ? BLUE : background;
}

TEST_F(PictureDrawing, PicturesDrawAtTheirSizeOrStretchedExactlyOverTheirRectangle) {
    const std::string path = write_png(folder, "tile.png", 2);
    const int tile = platform::load_image(path.c_str());
    ASSERT_GE(tile, 0);
    // Grey differs from every colour in the tile, so the transparent pixel can be told from one
    // painted black.
    fill(0x808080);
    platform::draw_image(10, 20, tile, 1);
    platform::draw_image_stretched(100, 50, 108, 56, tile, 1);  // x2, y2 exclusive: 8 by 6
    const std::vector<std::uint32_t> picture = pixels();
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            std::uint32_t expected = 0x808080;
            if (x >= 10 && x < 12 && y >= 20 && y < 22) expected = expected_at(x, y, 10, 20, 1, 1, 0x808080);
            if (x >= 100 && x < 108 && y >= 50 && y < 56) expected = expected_at(x, y, 100, 50, 4, 3, 0x808080);
            // Stops at the first wrong pixel; a misplaced picture would otherwise report a failure
            // for a great many of the 9600 scanned.
            ASSERT_EQ(at(picture, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(PictureDrawing, TheHandleMinusOneAndUnloadablePicturesDrawNothing) {
    EXPECT_EQ(platform::load_image((folder + "/missing.png").c_str()), platform::NO_HANDLE);
    const std::string not_a_png = folder + "/broken.png";
    std::FILE* file = std::fopen(not_a_png.c_str(), "w");
    std::fputs("not a picture", file);
    std::fclose(file);
    EXPECT_EQ(platform::load_image(not_a_png.c_str()), platform::NO_HANDLE);
    platform::draw_image(0, 0, platform::NO_HANDLE, 1);
    platform::draw_image_stretched(0, 0, 950, 600, platform::NO_HANDLE, 1);
    // A number that no load in this test returned must be ignored just as NO_HANDLE is.
    platform::draw_image_stretched(0, 0, 950, 600, 12345, 1);
    platform::draw_image_file(0, 0, (folder + "/missing.png").c_str(), 1);
    expect_picture(
        pixels(), [](int, int) { return false; }, 0, BLACK, "nothing drawn");
}

TEST_F(PictureDrawing, APictureFileDrawnEveryFrameFollowsChangesToTheFile) {
    const std::string path = write_png(folder, "page.png", 2);
    platform::draw_image_file(10, 10, path.c_str(), 1);
    platform::draw_image_file(10, 10, path.c_str(), 1);
    std::vector<std::uint32_t> picture = pixels();
    EXPECT_EQ(at(picture, 10, 10), RED);
    EXPECT_EQ(at(picture, 11, 10), GREEN);
    // Black here shows that the first picture is two wide, which gives the green expected at this
    // spot later its meaning.
    EXPECT_EQ(at(picture, 12, 10), BLACK);
    // The file is replaced by a wider picture: the next draw shows it.
    write_png(folder, "page.png", 3);
    // Drawing does not erase what is already there, so the clear makes sure that what is read next
    // comes from the new file.
    platform::clear_screen();
    platform::draw_image_file(10, 10, path.c_str(), 1);
    picture = pixels();
    EXPECT_EQ(at(picture, 12, 10), GREEN);
    // And once it is gone, nothing is drawn.
    std::remove(path.c_str());
    // Without this clear, the red pixel from the last draw would still be at (10, 10) after the
    // file is gone.
    platform::clear_screen();
    platform::draw_image_file(10, 10, path.c_str(), 1);
    EXPECT_EQ(at(pixels(), 10, 10), BLACK);
}

TEST_F(PictureDrawing, ClearFillsWithTheBackgroundColourAndPresentKeepsThePicture) {
    platform::set_background_colour(0, 0, 255);
    ASSERT_EQ(platform::clear_screen(), 0);
    // One pixel that differs from the background shows that present neither clears the picture nor
    // repaints it; the opposite corner, (949, 599), shows that the clear reached the last pixel.
    platform::draw_rect(0, 0, 1, 1, platform::colour(255, 0, 0), 1);
    ASSERT_EQ(platform::present(), 0);
    const std::vector<std::uint32_t> picture = pixels();
    EXPECT_EQ(at(picture, 0, 0), RED);
    EXPECT_EQ(at(picture, 949, 599), BLUE);
    // The background colour stays set for later clears, so black is put back.
    platform::set_background_colour(0, 0, 0);
}

}  // namespace
