// Seed material in the browser: getentropy(), which emscripten answers from
// the page's crypto.getRandomValues (see entropy.h). The only entropy call
// its C library has.
#include <unistd.h>

#include <chrono>

#include "os/entropy.h"

namespace entropy {

void fill(std::uint64_t words[2]) {
    if (::getentropy(words, 2 * sizeof words[0]) == 0) return;
    words[0] ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    words[1] ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace entropy
