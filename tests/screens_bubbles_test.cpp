// The bubble field: spawning, rising, drawing, poking, swell and fade.
#include <vector>

#include "screens/bubbles.h"
#include "test_support.h"

namespace {

using scripted::Call;

class BubbleTest : public GameTest {
protected:
    // Spawns one bubble at x with the class draw c (R(950), then R(3)).
    void spawn(int x, int c) {
        scripted::queue_random({x, c});
        spawn_bubble();
    }
    // One frame in the screens' order, after the spawn: draw, then update.
    // Returns the circles drawn in it.
    std::vector<scripted::DrawCall> frame(bool poke = false) {
        scripted::clear_record();
        if (poke) poke_bubbles();
        draw_bubbles();
        update_bubbles();
        return scripted::draws_of(Call::Circle);
    }
};

TEST_F(BubbleTest, SpawnTakesTheLowestFreeSlotDrawingXThenClass) {
    game.bubbles[0].active = 1;
    game.bubbles[2].active = 1;
    spawn(123, 2);
    EXPECT_EQ(scripted::random_requests(), (std::vector<int>{950, 3}));
    const Bubble& b = game.bubbles[1];
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.x, 123);
    EXPECT_EQ(b.y, 600);
    EXPECT_EQ(b.dx, 0);
    EXPECT_EQ(b.dy, -1);
    EXPECT_EQ(b.shade, 255);
    EXPECT_EQ(b.size_class, 2);
    EXPECT_EQ(b.pop_count, 0);
    EXPECT_FALSE(b.popping);
}

TEST_F(BubbleTest, SpawnResetsTheSwellOfAReusedSlot) {
    game.bubbles[0] = Bubble{0, 5, -11, 0, -1, 255, 3, -40, true};
    spawn(10, 1);
    EXPECT_EQ(game.bubbles[0].pop_count, 0);
    EXPECT_FALSE(game.bubbles[0].popping);
    EXPECT_EQ(game.bubbles[0].size_class, 1);
}

TEST_F(BubbleTest, SpawnWithEverySlotTakenDrawsNothing) {
    for (Bubble& b : game.bubbles) b.active = 1;
    spawn_bubble();
    EXPECT_TRUE(scripted::random_requests().empty());
}

TEST_F(BubbleTest, ClassDrawOfZeroKeepsTheSlotsPreviousClass) {
    // A slot never used: no size, so neither drawn nor poked.
    spawn(400, 0);
    EXPECT_EQ(game.bubbles[0].size_class, 0);
    scripted::set_mouse(400, 600);
    EXPECT_TRUE(frame(true).empty());
    EXPECT_EQ(game.bubbles[0].pop_count, 0);
    EXPECT_EQ(game.bubbles[0].y, 599) << "a bubble without size still rises";

    // A slot whose last bubble was large gives a large bubble again.
    reset_world();
    game.bubbles[0].size_class = 2;
    spawn(400, 0);
    EXPECT_EQ(game.bubbles[0].size_class, 2);
    EXPECT_EQ(frame().size(), 8u);
}

TEST_F(BubbleTest, DrawsSevenDiscsAndAHaloPerClass) {
    struct Case {
        int size_class;
        std::vector<int> radii;  // seven rings, then the halo
    };
    const Case cases[] = {
        {1, {4, 6, 8, 10, 12, 14, 16, 32}},
        {2, {8, 12, 16, 20, 24, 28, 32, 64}},
        {3, {6, 9, 12, 15, 18, 21, 24, 48}},
    };
    const std::vector<int> opacities = {24, 21, 18, 15, 12, 9, 6, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size_class);
        reset_world();
        spawn(77, c.size_class);
        std::vector<scripted::DrawCall> circles = frame();
        ASSERT_EQ(circles.size(), 8u);
        for (std::size_t i = 0; i < circles.size(); ++i) {
            EXPECT_EQ(circles[i].x1, 77);
            EXPECT_EQ(circles[i].y1, 600);
            EXPECT_EQ(circles[i].x2, c.radii[i]);
            EXPECT_EQ(circles[i].colour, platform::colour(255, 255, 200));
            EXPECT_EQ(circles[i].flag, 1);
            EXPECT_EQ(circles[i].blend_mode, platform::BLEND_ALPHA);
            EXPECT_EQ(circles[i].blend_param, opacities[i]);
        }
        EXPECT_EQ(scripted::blend_mode(), platform::BLEND_NONE);
        EXPECT_EQ(scripted::blend_param(), 255);
    }
}

TEST_F(BubbleTest, LowerSlotsAreDrawnFirst) {
    spawn(100, 1);
    spawn(200, 1);
    std::vector<scripted::DrawCall> circles = frame();
    ASSERT_EQ(circles.size(), 16u);
    EXPECT_EQ(circles[0].x1, 100);
    EXPECT_EQ(circles[8].x1, 200);
}

TEST_F(BubbleTest, UntouchedBubbleIsDrawnIn611FramesRisingOnePixelEach) {
    spawn(500, 3);
    int drawn = 0;
    int last_y = 0;
    for (int f = 0; f < 700; ++f) {
        std::vector<scripted::DrawCall> circles = frame();
        if (circles.empty()) break;
        EXPECT_EQ(circles[0].y1, 600 - f);
        EXPECT_EQ(circles[0].blend_param, 24);
        last_y = circles[0].y1;
        ++drawn;
    }
    EXPECT_EQ(drawn, 611);
    EXPECT_EQ(last_y, -10);
    EXPECT_EQ(game.bubbles[0].active, 0);
    EXPECT_EQ(game.bubbles[0].y, -11) << "a freed slot keeps its other fields";
}

// Poked in frame P: drawn as 1 in P, 30 in P + 29 (the peak), then fading one
// step per frame; the innermost disc is clamped to 0 from 54 frames after the peak.
TEST_F(BubbleTest, PokedBubbleSwellsToItsPeakAndFadesOut) {
    spawn(500, 1);
    scripted::set_mouse(500, 600);
    std::vector<int> inner;  // innermost disc's clamped opacity, frame P onwards
    std::vector<int> halo;
    for (int f = 0; f < 120; ++f) {
        std::vector<scripted::DrawCall> circles = frame(f == 0);
        ASSERT_EQ(circles.size(), 8u);
        inner.push_back(circles[0].blend_param);
        halo.push_back(circles[7].blend_param);
        if (f == 27) {
            EXPECT_FALSE(game.bubbles[0].popping);
        }
        if (f == 28) {
            EXPECT_TRUE(game.bubbles[0].popping) << "the update of P + 28 sets the peak";
        }
    }
    EXPECT_EQ(inner[0], 1 + 24);
    EXPECT_EQ(inner[28], 29 + 24);
    EXPECT_EQ(inner[29], 30 + 24) << "peak drawn in P + 29";
    EXPECT_EQ(inner[30], 29 + 24);
    EXPECT_EQ(halo[29 + 32], 1);
    EXPECT_EQ(halo[29 + 33], 0) << "the halo vanishes at pop_count -3";
    EXPECT_EQ(inner[29 + 53], 1);
    EXPECT_EQ(inner[29 + 54], 0) << "invisible 54 frames after the peak";
    EXPECT_EQ(game.bubbles[0].pop_count, 30 - (120 - 29));
    EXPECT_EQ(game.bubbles[0].active, 1) << "a faded bubble still rises until it leaves at the top";
}

TEST_F(BubbleTest, EachFurtherPokeAddsOne) {
    spawn(500, 1);
    scripted::set_mouse(500, 600);
    // Poked twice in the swell: the peak comes one frame sooner.
    frame(true);
    frame(true);
    int f = 2;
    while (!game.bubbles[0].popping) {
        frame();
        ++f;
    }
    EXPECT_EQ(f, 28) << "popping set by the update of P + 27";

    // During the fade a poke cancels that frame's step down.
    const int before = game.bubbles[0].pop_count;
    scripted::set_mouse(500, game.bubbles[0].y);
    frame(true);
    EXPECT_EQ(game.bubbles[0].pop_count, before);

    // A bubble faded out entirely still takes the poke, invisibly.
    game.bubbles[0].pop_count = -40;
    scripted::set_mouse(500, game.bubbles[0].y);
    frame(true);
    EXPECT_EQ(game.bubbles[0].pop_count, -40);
}

TEST_F(BubbleTest, PokeSquareIsInclusiveAndReachesTheLargestDisc) {
    struct Case {
        int size_class;
        int dx, dy;  // mouse offset from the centre
        bool poked;
    };
    const Case cases[] = {
        {1, -16, -16, true}, {1, 16, 16, true},  {1, -17, 0, false}, {1, 0, -17, false},
        {1, 17, 16, false},  {2, -32, 32, true}, {2, 33, 0, false},  {2, 0, 33, false},
        {3, 24, -24, true},  {3, -25, 0, false}, {3, 0, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.size_class << " at " << c.dx << "," << c.dy);
        reset_world();
        spawn(300, c.size_class);
        scripted::set_mouse(300 + c.dx, 600 + c.dy);
        poke_bubbles();
        EXPECT_EQ(game.bubbles[0].pop_count, c.poked ? 1 : 0);
        EXPECT_FALSE(game.bubbles[0].popping);
    }
}

TEST_F(BubbleTest, OneClickPokesEveryBubbleUnderIt) {
    spawn(300, 2);
    spawn(320, 1);
    spawn(600, 1);
    scripted::set_mouse(310, 590);
    poke_bubbles();
    EXPECT_EQ(game.bubbles[0].pop_count, 1);
    EXPECT_EQ(game.bubbles[1].pop_count, 1);
    EXPECT_EQ(game.bubbles[2].pop_count, 0);
}

}  // namespace
