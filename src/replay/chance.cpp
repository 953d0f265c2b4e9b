// R(n)'s generator (see chance.h).
#include "replay/chance.h"

namespace chance {

namespace {

constexpr std::uint64_t MULTIPLIER = 6364136223846793005ULL;  // PCG32's LCG multiplier
constexpr unsigned STATE_SHIFT = 18;                          // XSH RR: xorshift by (64 - 27) / 2
constexpr unsigned OUTPUT_SHIFT = 27;                         // then keep the top 32 + 5 bits
constexpr unsigned ROTATION_SHIFT = 59;                       // the top 5 bits pick the rotation

}  // namespace

Pcg32 seeded(std::uint64_t initial_state, std::uint64_t sequence) {
    Pcg32 generator;
    generator.state = 0;
    generator.increment = (sequence << 1u) | 1u;
    next(generator);
    generator.state += initial_state;
    next(generator);
    return generator;
}

void seeding_of(const Pcg32& generator, std::uint64_t* initial_state, std::uint64_t* sequence) {
    // seeded(a, b): increment 2b + 1, state (increment + a) * M + increment.
    std::uint64_t inverse = MULTIPLIER;  // Newton's steps: each doubles the bits that hold
    for (int i = 0; i < 5; ++i) inverse *= 2 - MULTIPLIER * inverse;
    *initial_state = (generator.state - generator.increment) * inverse - generator.increment;
    *sequence = generator.increment >> 1;
}

std::uint32_t next(Pcg32& generator) {
    const std::uint64_t old = generator.state;
    generator.state = old * MULTIPLIER + (generator.increment | 1u);
    const auto shifted = static_cast<std::uint32_t>(((old >> STATE_SHIFT) ^ old) >> OUTPUT_SHIFT);
    const auto rotation = static_cast<std::uint32_t>(old >> ROTATION_SHIFT);
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

int draw(Pcg32& generator, int n) {
    if (n <= 0) return 0;
    const std::uint32_t bound = static_cast<std::uint32_t>(n) + 1u;  // n + 1 values; at most 2^31
    // 2^32 mod bound: the values below it make the last, short round.
    const std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const std::uint32_t value = next(generator);
        if (value >= threshold) return static_cast<int>(value % bound);
    }
}

Pcg32& game_generator() {
    static Pcg32 generator;
    return generator;
}

}  // namespace chance
