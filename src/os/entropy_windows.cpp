// Seed material on Windows: rand_s, the C runtime's draw from the system's
// own generator (RtlGenRandom) (see entropy.h).
#define _CRT_RAND_S
#include <stdlib.h>

#include <chrono>

#include "os/entropy.h"

namespace entropy {

void fill(std::uint64_t words[2]) {
    for (int i = 0; i < 2; ++i) {
        unsigned int high = 0;
        unsigned int low = 0;
        if (rand_s(&high) != 0 || rand_s(&low) != 0) {
            high = 0;
            low = static_cast<unsigned int>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        words[i] = static_cast<std::uint64_t>(high) << 32 | low;
    }
}

}  // namespace entropy
