// The replay file: a run's header, its start, and its tape.
//
// Layout, every number little-endian:
//   8 bytes   magic "VARNRPLY"
//   u16       format version (REPLAY_FORMAT_VERSION); a newer one is refused
//   u8 + n    game version text, e.g. "1.0"
//   i64       date the run began, seconds since 1970-01-01 UTC
//   i32       final score
//   i32       stages reached (1 to 3)
//   u32       frames of the run
//   u8 + n    name entered (Shift-JIS; empty when the run asked for none)
//   u16 + n   the ranking file's text as it stood when the run began
//   u8 + n    the run ticket's id, 32 hex digits (format 3 only)
//   u32       length of the packed part before compression
//   u32       length of the packed part compressed
//   n         the packed part, compressed with zlib:
//               u32 + n  the game's image of its state at the run's start
//               u64 u64  R(n)'s generator then: state, increment (format 2)
//               n        the tape (tape.h), to the end
// Nothing follows the packed part.
//
// Format 1 taped every draw of R(n); format 2 tapes none and keeps the
// generator instead; format 3 is format 2 of a run seeded from a world
// ranking's ticket, which its header names (world_protocol.h). A run
// without a ticket is still written as format 2. All three are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/chance.h"

constexpr std::uint16_t REPLAY_FORMAT_VERSION = 3;      // the newest format read
constexpr std::uint16_t REPLAY_FORMAT_TAPED_DRAWS = 1;  // the last format that taped R(n)
constexpr std::uint16_t REPLAY_FORMAT_UNTICKETED = 2;   // a run seeded from the system's entropy
constexpr std::uint16_t REPLAY_FORMAT_TICKETED = 3;     // the first format that names a ticket
// The packed part of a replay is at most this long unpacked, for the writer
// and the reader alike: a run whose tape would pass it is not recorded (a
// three-stage run packs to about a hundredth of it).
constexpr std::uint32_t REPLAY_MAX_PACKED_BYTES = 16u << 20;
// The generator's place in the packed part of format 2.
constexpr std::size_t REPLAY_GENERATOR_BYTES = 16;

// The game's version as replays name it ("1.0").
const char* replay_game_version();

struct Replay {
    std::uint16_t format_version = REPLAY_FORMAT_VERSION;
    std::string game_version = replay_game_version();
    std::int64_t date = 0;
    std::int32_t score = 0;
    std::int32_t stages = 0;
    std::uint32_t frames = 0;
    std::string name;
    std::string ranking;
    std::string ticket;  // format 3: the ticket's id, hex ("" in formats 1 and 2)
    std::string start_state;
    chance::Pcg32 generator;  // format 2
    std::string tape;
};

enum class ReplayRead { OK, NOT_A_REPLAY, NEWER_FORMAT, TRUNCATED, CORRUPT };

// The file's bytes for `replay`, in its format_version. Texts longer than
// their length field are cut to it. Empty when the packed part would pass
// REPLAY_MAX_PACKED_BYTES (or zlib fails): no reader would take it.
std::string encode_replay(const Replay& replay);

// Reads a replay from `bytes`. Anything but OK leaves `replay` unspecified.
// Never allocates more than the file's length plus REPLAY_MAX_PACKED_BYTES.
ReplayRead decode_replay(const char* bytes, std::size_t length, Replay* replay);

// One line for a refused file: "not a replay (wrong magic)" and the like.
const char* replay_read_reason(ReplayRead result);
