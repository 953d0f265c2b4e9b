// A running SDL backend for a test: headless drivers, a lock file of its own
// (so tests in parallel processes, or a game that is running, do not count
// as a second copy), and the picture read back as pixels.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../test_files.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "platform/platform.h"

namespace backend_test {

constexpr int WIDTH = 950;
constexpr int HEIGHT = 600;

inline void use_headless_drivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

class Backend : public ::testing::Test {
protected:
    void SetUp() override {
        use_headless_drivers();
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // settings of the test's own
        ASSERT_EQ(platform::init(), 0);
        platform::set_draw_target(platform::DRAW_TARGET_BACK);
        platform::set_blend_mode(platform::BLEND_NONE, 255);
        ASSERT_EQ(platform::clear_screen(), 0);
    }
    void TearDown() override { platform::end(); }

    // The picture as drawn so far, 0x00RRGGBB.
    std::vector<std::uint32_t> pixels() {
        std::vector<std::uint32_t> read;
        EXPECT_TRUE(sdl_backend::read_picture(&read));
        return read;
    }
    static std::uint32_t at(const std::vector<std::uint32_t>& picture, int x, int y) {
        return picture[static_cast<std::size_t>(y) * WIDTH + x];
    }
    void fill(platform::Colour colour) { platform::draw_rect(0, 0, WIDTH, HEIGHT, colour, 1); }

    TempFolder temp;
    const std::string folder = temp.path();
};

// Compares the picture with the pixels that `inside(x, y)` expects to be
// `colour` (all others `background`); reports the first few differences.
template <typename Inside>
void expect_picture(const std::vector<std::uint32_t>& picture, Inside inside, std::uint32_t colour,
                    std::uint32_t background, const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const std::uint32_t expected = inside(x, y) ? colour : background;
            const std::uint32_t got = picture[static_cast<std::size_t>(y) * WIDTH + x];
            if (got != expected && ++wrong <= 5) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": pixels wrong";
}

}  // namespace backend_test
