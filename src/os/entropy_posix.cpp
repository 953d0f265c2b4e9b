// Seed material on Linux: getrandom(2), which never blocks once the system's
// pool has been seeded at boot (see entropy.h).
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

#include "os/entropy.h"

namespace entropy {

void fill(std::uint64_t words[2]) {
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t got = 0;
    while (got < 2 * sizeof words[0]) {
        const ssize_t n = ::getrandom(bytes + got, 2 * sizeof words[0] - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == 2 * sizeof words[0]) return;
    words[0] ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    words[1] ^= static_cast<std::uint64_t>(::getpid());
}

}  // namespace entropy
