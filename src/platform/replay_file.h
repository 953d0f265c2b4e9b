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
//   u32       length of the packed part before compression
//   u32       length of the packed part compressed
//   n         the packed part, compressed with zlib:
//               u32 + n  the game's image of its state at the run's start
//               n        the tape (tape.h), to the end
// Nothing follows the packed part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint16_t REPLAY_FORMAT_VERSION = 1;
constexpr const char* REPLAY_GAME_VERSION = "1.0";
// The packed part of a replay we read is at most this long unpacked: a
// three-stage run packs to about a tenth of it.
constexpr std::uint32_t REPLAY_MAX_PACKED_BYTES = 16u << 20;

struct Replay {
    std::uint16_t format_version = REPLAY_FORMAT_VERSION;
    std::string game_version = REPLAY_GAME_VERSION;
    std::int64_t date = 0;
    std::int32_t score = 0;
    std::int32_t stages = 0;
    std::uint32_t frames = 0;
    std::string name;
    std::string ranking;
    std::string start_state;
    std::string tape;
};

enum class ReplayRead { OK, NOT_A_REPLAY, NEWER_FORMAT, TRUNCATED, CORRUPT };

// The file's bytes for `replay`. Texts longer than their length field are
// cut to it.
std::string encode_replay(const Replay& replay);

// Reads a replay from `bytes`. Anything but OK leaves `replay` unspecified.
// Never allocates more than the file's length plus REPLAY_MAX_PACKED_BYTES.
ReplayRead decode_replay(const char* bytes, std::size_t length, Replay* replay);

// One line for a refused file: "not a replay (wrong magic)" and the like.
const char* replay_read_reason(ReplayRead result);
