// Our own nearest scaling of the picture into the window: every destination
// pixel shows the source pixel under its centre, band by band.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture/picture_scaler.h"

namespace {

using sdl_backend::RowBand;

// The rule, written once plainly: the source index under the centre of
// destination index d of D.
int nearest(int d, int destination_length, int source_length) {
    return static_cast<int>((2LL * d + 1) * source_length / (2LL * destination_length));
}

std::vector<std::uint32_t> numbered_source(int width, int height) {
    std::vector<std::uint32_t> source(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint32_t>(i) | 0xFF000000u;
    return source;
}

TEST(PictureScaler, EveryPixelShowsTheSourcePixelUnderItsCentre) {
    struct Case {
        int width, height;
    };
    // 1:1, whole-number scales, fractional scales up and down, and a 4K
    // screen's fit (950 by 600 to 3420 by 2160).
    const Case cases[] = {{95, 60}, {190, 120}, {380, 180}, {133, 84}, {47, 31}, {342, 216}, {3420, 2160}};
    for (const Case& c : cases) {
        // The 4K case scales the real picture's size, the others a small one.
        const bool real_size = c.width == 3420;
        const int sw = real_size ? 950 : 95;
        const int sh = real_size ? 600 : 60;
        const int width = c.width;
        const std::vector<std::uint32_t> from = numbered_source(sw, sh);
        const sdl_backend::ScaleMap map = sdl_backend::make_scale_map(sw, sh, width, c.height);
        const int pitch = width + 3;  // the window's rows may be longer than the area
        std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch) * c.height, 0);
        sdl_backend::scale_rows(map, from.data(), sw, window.data(), pitch, RowBand{0, sh});
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t want =
                    from[static_cast<std::size_t>(nearest(y, c.height, sh)) * sw + nearest(x, width, sw)];
                if (window[static_cast<std::size_t>(y) * pitch + x] != want) ++wrong;
            }
            if (window[static_cast<std::size_t>(y) * pitch + width] != 0) ++wrong;  // past the area: untouched
        }
        EXPECT_EQ(wrong, 0) << width << "x" << c.height;
    }
}

TEST(PictureScaler, ABandWritesExactlyTheRowsThatShowIt) {
    const std::vector<std::uint32_t> source = numbered_source(10, 10);
    for (const int height : {10, 25, 30, 7}) {
        const sdl_backend::ScaleMap map = sdl_backend::make_scale_map(10, 10, 20, height);
        for (int first = 0; first < 10; ++first) {
            for (int last = first + 1; last <= 10; ++last) {
                std::vector<std::uint32_t> window(static_cast<std::size_t>(20) * height, 0);
                sdl_backend::scale_rows(map, source.data(), 10, window.data(), 20, RowBand{first, last});
                const RowBand rows = sdl_backend::destination_rows(map, RowBand{first, last});
                for (int y = 0; y < height; ++y) {
                    const int from = nearest(y, height, 10);
                    const bool shows_band = from >= first && from < last;
                    EXPECT_EQ(y >= rows.first && y < rows.last, shows_band) << height << " row " << y;
                    EXPECT_EQ(window[static_cast<std::size_t>(y) * 20] != 0, shows_band) << height << " row " << y;
                }
            }
        }
    }
}

}  // namespace
