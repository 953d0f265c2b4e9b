// R(n)'s generator: PCG32 (XSH RR on a 64-bit linear congruential state,
// M. E. O'Neill, 2014), written once here and shared by every backend.
//
// Chance in a run is this generator and nothing else: the game's R(n) draws
// from it live, and a replay that holds its state at the run's start draws
// the very same numbers again, so a replay needs no draw on its tape. It is
// seeded from the system's entropy at start-up and at the S key.
#pragma once

#include <cstdint>
#include <string>

namespace chance {

struct Pcg32 {
    std::uint64_t state = 0;
    std::uint64_t increment = 1;  // the stream; always odd
};

// PCG32's own seeding (pcg32_srandom_r): any `initial_state` and `sequence`
// give a generator; the published reference output starts from (42, 54).
Pcg32 seeded(std::uint64_t initial_state, std::uint64_t sequence);

// The other way: the `initial_state` and `sequence` that seeded() turns into
// `generator` (every generator with an odd increment has them, which is why
// a run's seed must come from somewhere it can be checked against). For the
// tests and benches that stand old runs in for runs of a chosen seed.
void seeding_of(const Pcg32& generator, std::uint64_t* initial_state, std::uint64_t* sequence);

// The next 32 bits.
std::uint32_t next(Pcg32& generator);

// An evenly distributed integer from 0 to n inclusive: a draw that falls in
// the short last round of 2^32 values is drawn again (rejection), so no
// value is favoured. n of 0 or less gives 0 and draws nothing.
int draw(Pcg32& generator, int n);

// The game's one generator.
Pcg32& game_generator();

// The generator a world ranking ticket's seed makes (its first 8 bytes and
// its last 8, each little-endian, seeding as seeded() does): the game seeds a
// run with it at the S key, and the server checks a run's start against it.
inline chance::Pcg32 ticket_generator(const std::string& seed) {
    std::uint64_t words[2] = {0, 0};
    for (std::size_t word = 0; word < 2; ++word)
        for (std::size_t i = 0; i < 8; ++i) {
            const std::size_t at = word * 8 + i;
            if (at < seed.size())
                words[word] |= static_cast<std::uint64_t>(static_cast<unsigned char>(seed[at])) << (8 * i);
        }
    return seeded(words[0], words[1]);
}

}  // namespace chance
