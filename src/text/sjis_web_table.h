// The browser's CP932 table (sjis_web.cpp), generated at build time by
// web/cp932_table.py from the C library's CP932 converter of the build
// machine, so that the browser converts as the Linux build does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sjis_table {

// Per byte: the character it stands for; OPENS_PAIR for the first byte of a
// double-byte character; NEVER for a byte that is no character's start.
constexpr std::int32_t OPENS_PAIR = -1;
constexpr std::int32_t NEVER = -2;
extern const std::int32_t SINGLE[256];

struct Pair {
    std::uint16_t from;
    std::uint16_t to;
};
// Double-byte characters (lead << 8 | trail) and the character each stands
// for, by bytes.
extern const Pair DOUBLE[];
extern const std::size_t DOUBLE_COUNT;
// Characters of the Basic Multilingual Plane and the CP932 bytes written for
// each (one byte below 0x100), by character.
extern const Pair REVERSE[];
extern const std::size_t REVERSE_COUNT;
// Characters written as nothing at all (first and last of each run), as
// glibc writes the tag characters.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};
extern const Range DROPPED[];
extern const std::size_t DROPPED_COUNT;

}  // namespace sjis_table
