// R(n)'s generator: PCG32 as published, an inclusive range, an even spread
// for every n the game asks (and for n where a modulo would favour values).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "replay/chance.h"

namespace {

TEST(Chance, Pcg32GivesThePublishedReferenceOutput) {
    // The PCG paper's demonstration program: seed 42, sequence 54.
    chance::Pcg32 generator = chance::seeded(42u, 54u);
    EXPECT_EQ(generator.increment, 109u);
    const std::uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (std::uint32_t value : expected) EXPECT_EQ(chance::next(generator), value);
}

// seeding_of undoes seeded(): the words it finds seed the very generator,
// for seeds of every size (the sequence's top bit is lost in the
// increment, so it comes back clear).
TEST(Chance, TheSeedingOfAGeneratorSeedsItAgain) {
    const std::uint64_t seeds[][2] = {{42u, 54u}, {0u, 0u}, {~0ull, ~0ull >> 1}, {0x0123456789abcdefull, 1u}};
    for (const auto& seed : seeds) {
        const chance::Pcg32 made = chance::seeded(seed[0], seed[1]);
        std::uint64_t state = 0, sequence = 0;
        chance::seeding_of(made, &state, &sequence);
        EXPECT_EQ(state, seed[0]);
        EXPECT_EQ(sequence, seed[1]);
        const chance::Pcg32 again = chance::seeded(state, sequence);
        EXPECT_EQ(again.state, made.state);
        EXPECT_EQ(again.increment, made.increment);
    }
}

// Chi-square of `draws` draws of R(n) against the even spread, with the
// bound that an even spread passes but for one time in about 2000 (Wilson
// and Hilferty's approximation of the chi-square quantile, z = 3.29).
struct Spread {
    double chi_square = 0;
    double bound = 0;
    int lowest = 0;
    int highest = 0;
};

Spread spread_of(chance::Pcg32& generator, int n, int draws) {
    std::vector<int> counts(static_cast<std::size_t>(n) + 1, 0);
    Spread spread;
    spread.lowest = n;
    for (int i = 0; i < draws; ++i) {
        const int value = chance::draw(generator, n);
        if (value < 0 || value > n) {
            ADD_FAILURE() << "R(" << n << ") gave " << value;
            return spread;
        }
        ++counts[static_cast<std::size_t>(value)];
        spread.lowest = std::min(spread.lowest, value);
        spread.highest = std::max(spread.highest, value);
    }
    const double expected = static_cast<double>(draws) / (n + 1);
    for (int count : counts) spread.chi_square += (count - expected) * (count - expected) / expected;
    const double df = n;
    const double z = 3.29;
    spread.bound = df * std::pow(1 - 2 / (9 * df) + z * std::sqrt(2 / (9 * df)), 3);
    return spread;
}

TEST(Chance, EveryRangeTheGameDrawsIsInclusiveAndEven) {
    chance::Pcg32 generator = chance::seeded(20261216u, 7u);
    // R(1) the medic's side, R(9) and R(100) the kinds, R(50)..R(650) places,
    // R(300) a medic's interval, R(999) a bubble's width.
    for (int n : {1, 2, 9, 50, 60, 100, 220, 300, 410, 550, 650, 999}) {
        const Spread spread = spread_of(generator, n, 300 * (n + 1));
        EXPECT_EQ(spread.lowest, 0) << "R(" << n << ")";
        EXPECT_EQ(spread.highest, n) << "R(" << n << ")";
        EXPECT_LT(spread.chi_square, spread.bound) << "R(" << n << ")";
    }
}

TEST(Chance, ARangeWhereAModuloWouldFavourTheLowHalfStaysEven) {
    // 2^32 = 2 (n + 1) + (n + 1) / 2 about: a plain modulo would give the
    // lower half of 0..n three shares of 2^32 against two, 60 % of draws.
    constexpr int N = 1717986917;
    chance::Pcg32 generator = chance::seeded(5u, 11u);
    constexpr int DRAWS = 20000;
    int low = 0;
    for (int i = 0; i < DRAWS; ++i) low += chance::draw(generator, N) <= N / 2 ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(low) / DRAWS, 0.5, 0.02);
}

TEST(Chance, NoRangeAboveZeroDrawsNothing) {
    chance::Pcg32 generator = chance::seeded(1u, 2u);
    const chance::Pcg32 before = generator;
    EXPECT_EQ(chance::draw(generator, 0), 0);
    EXPECT_EQ(chance::draw(generator, -5), 0);
    EXPECT_EQ(generator.state, before.state) << "R(0) takes no draw";
    chance::draw(generator, 1);
    EXPECT_NE(generator.state, before.state);
}

}  // namespace
