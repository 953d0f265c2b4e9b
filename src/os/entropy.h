// Seed material from the operating system's own entropy, for R(n)'s
// generator (chance.h). One file per OS: entropy_posix.cpp, entropy_windows.cpp.
#pragma once

#include <cstdint>

namespace entropy {

// Two 64-bit words the system drew at random. Where the system cannot give
// them (it always can on the systems the game runs on), the monotonic clock
// and the process stand in, so a seed is never the same twice.
void fill(std::uint64_t words[2]);

}  // namespace entropy
