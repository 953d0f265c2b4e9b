// Writing and reading the replay file (layout in replay_file.h).
#include "replay/replay_file.h"

#include <zlib.h>

#include <cstring>

#ifndef VARNHOLT_VERSION
#define VARNHOLT_VERSION "unknown"
#endif

namespace {

constexpr char MAGIC[8] = {'V', 'A', 'R', 'N', 'R', 'P', 'L', 'Y'};
constexpr std::size_t SHORT_TEXT_MAX = 0xFF;
constexpr std::size_t LONG_TEXT_MAX = 0xFFFF;

// Appends the low `bytes` bytes of `value`, lowest first, whatever the machine's own byte order:
// 0x1234 in 2 bytes goes out as 34 12. Higher bits are dropped without notice, so the caller picks
// a width that fits.
void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `max` must fit in `length_bytes` bytes, or the length written would not match the text after it.
// The cut counts bytes, not characters: 300 bytes with a max of 255 are written as FF and the
// first 255.
void put_text(std::string& out, const std::string& text, std::size_t max, int length_bytes) {
    const std::size_t length = text.size() < max ? text.size() : max;
    put_le(out, length, length_bytes);
    out.append(text, 0, length);
}

// A cursor over the file's bytes that never reads past their end.
struct Cursor {
    // Borrowed, not copied: the buffer must outlive the cursor. `at` never passes `length`, which
    // the subtractions below rely on.
    const unsigned char* bytes;
    std::size_t length;
    std::size_t at = 0;

    bool take(std::uint64_t* value, int count) {
        // Compares with what is left instead of adding to `at`, so the test cannot wrap around. On
        // failure neither `at` nor `*value` changes.
        if (length - at < static_cast<std::size_t>(count)) return false;
        std::uint64_t result = 0;
        for (int i = 0; i < count; ++i) result |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
        at += static_cast<std::size_t>(count);
        *value = result;
        return true;
    }
    bool take_text(std::string* text, int length_bytes) {
        std::uint64_t size = 0;
        // The claimed size is held against the bytes left before anything is copied, so a short
        // file claiming 65535 bytes of text costs no allocation.
        if (!take(&size, length_bytes) || length - at < size) return false;
        text->assign(reinterpret_cast<const char*>(bytes + at), static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        return true;
    }
};

// Checks no bounds: the caller makes sure that `count` bytes lie at `at`. The cast to unsigned
// char keeps a byte of 0x80 or more from being sign-extended over the higher ones.
std::uint64_t read_le(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Both encode_replay() and decode_replay() ask these two, so the writer and the reader agree on
// which optional fields a format has.
bool has_generator(std::uint16_t format_version) { return format_version > REPLAY_FORMAT_TAPED_DRAWS; }
bool has_ticket(std::uint16_t format_version) { return format_version >= REPLAY_FORMAT_TICKETED; }

}  // namespace

const char* replay_game_version() { return VARNHOLT_VERSION; }

std::string encode_replay(const Replay& replay) {
    std::string packed;
    // The state carries its length because the tape behind it has none: the tape is whatever
    // remains.
    put_le(packed, replay.start_state.size(), 4);
    packed += replay.start_state;
    if (has_generator(replay.format_version)) {
        put_le(packed, replay.generator.state, 8);
        put_le(packed, replay.generator.increment, 8);
    }
    packed += replay.tape;
    if (packed.size() > REPLAY_MAX_PACKED_BYTES) return std::string();  // no reader would take it

    // compressBound() is zlib's worst case, so the buffer is large enough. compress2() takes the
    // buffer's size in `compressed_length` and leaves the size used there, to which the string is
    // then cut.
    uLongf compressed_length = compressBound(packed.size());
    std::string compressed(compressed_length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&compressed[0]), &compressed_length,
                  reinterpret_cast<const Bytef*>(packed.data()), packed.size(), Z_BEST_COMPRESSION) != Z_OK)
        return std::string();
    compressed.resize(compressed_length);

    std::string out(MAGIC, sizeof MAGIC);
    put_le(out, replay.format_version, 2);
    put_text(out, replay.game_version, SHORT_TEXT_MAX, 1);
    put_le(out, static_cast<std::uint64_t>(replay.date), 8);
    put_le(out, static_cast<std::uint32_t>(replay.score), 4);
    put_le(out, static_cast<std::uint32_t>(replay.stages), 4);
    put_le(out, replay.frames, 4);
    put_text(out, replay.name, SHORT_TEXT_MAX, 1);
    put_text(out, replay.ranking, LONG_TEXT_MAX, 2);
    if (has_ticket(replay.format_version)) put_text(out, replay.ticket, SHORT_TEXT_MAX, 1);
    put_le(out, packed.size(), 4);
    put_le(out, compressed.size(), 4);
    out += compressed;
    return out;
}

ReplayRead decode_replay(const char* bytes, std::size_t length, Replay* replay) {
    if (length < sizeof MAGIC || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return ReplayRead::NOT_A_REPLAY;
    Cursor in{reinterpret_cast<const unsigned char*>(bytes), length, sizeof MAGIC};
    std::uint64_t version = 0, date = 0, score = 0, stages = 0, frames = 0, packed_length = 0, compressed_length = 0;
    if (!in.take(&version, 2)) return ReplayRead::TRUNCATED;
    // Judged before any later field is read, since a newer format may lay those out differently.
    // Formats count from 1, so 0 is damage.
    if (version > REPLAY_FORMAT_VERSION) return ReplayRead::NEWER_FORMAT;
    if (version == 0) return ReplayRead::CORRUPT;
    // The fields are read strictly left to right, in the order encode_replay() writes them, and
    // the chain stops at the first that does not fit. Formats 1 and 2 skip the ticket without
    // moving the cursor.
    if (!in.take_text(&replay->game_version, 1) || !in.take(&date, 8) || !in.take(&score, 4) || !in.take(&stages, 4) ||
        !in.take(&frames, 4) || !in.take_text(&replay->name, 1) || !in.take_text(&replay->ranking, 2) ||
        (has_ticket(static_cast<std::uint16_t>(version)) && !in.take_text(&replay->ticket, 1)) ||
        !in.take(&packed_length, 4) || !in.take(&compressed_length, 4))
        return ReplayRead::TRUNCATED;
    if (in.length - in.at < compressed_length) return ReplayRead::TRUNCATED;
    if (in.length - in.at > compressed_length) return ReplayRead::CORRUPT;  // bytes after the packed part
    // At least 4 bytes, for the state's length read below; the upper limit is checked before the
    // buffer of that size is allocated.
    if (packed_length < 4 || packed_length > REPLAY_MAX_PACKED_BYTES) return ReplayRead::CORRUPT;

    replay->format_version = static_cast<std::uint16_t>(version);
    replay->date = static_cast<std::int64_t>(date);
    // Through 32 unsigned bits and back, so FF FF FF FF reads as -1 and not as 4294967295.
    replay->score = static_cast<std::int32_t>(static_cast<std::uint32_t>(score));
    replay->stages = static_cast<std::int32_t>(static_cast<std::uint32_t>(stages));
    replay->frames = static_cast<std::uint32_t>(frames);

    std::string packed(static_cast<std::size_t>(packed_length), '\0');
    uLongf unpacked = static_cast<uLongf>(packed_length);
    // uncompress() fails when the data needs more room than `packed_length`, and the comparison
    // after it catches data that unpacks to less.
    if (uncompress(reinterpret_cast<Bytef*>(&packed[0]), &unpacked, in.bytes + in.at,
                   static_cast<uLong>(compressed_length)) != Z_OK ||
        unpacked != packed_length)
        return ReplayRead::CORRUPT;

    const auto state_length = static_cast<std::size_t>(read_le(packed, 0, 4));
    const std::size_t generator_length = has_generator(replay->format_version) ? REPLAY_GENERATOR_BYTES : 0;
    // Subtracts step by step so that no sum can wrap; the second test runs only once the state is
    // known to fit. With 30 bytes unpacked and a state of 12, 14 remain: too few for a generator
    // of 16, but a valid 14-byte tape in format 1.
    if (state_length > packed.size() - 4 || generator_length > packed.size() - 4 - state_length)
        return ReplayRead::CORRUPT;
    replay->start_state.assign(packed, 4, state_length);
    std::size_t at = 4 + state_length;
    if (generator_length != 0) {
        replay->generator.state = read_le(packed, at, 8);
        replay->generator.increment = read_le(packed, at + 8, 8);
        at += generator_length;
    }
    // `at` is at most the size here, as assign() requires; when they are equal the tape is empty.
    replay->tape.assign(packed, at, std::string::npos);
    return ReplayRead::OK;
}

const char* replay_read_reason(ReplayRead result) {
    switch (result) {
    case ReplayRead::OK: return "a replay";
    case ReplayRead::NOT_A_REPLAY: return "not a replay (wrong magic)";
    case ReplayRead::NEWER_FORMAT: return "a replay of a newer format than this game reads";
    case ReplayRead::TRUNCATED: return "a replay cut short (truncated)";
    case ReplayRead::CORRUPT: return "a damaged replay (corrupt data)";
    }
    // Reached only by a value outside the enumeration. Without a default case, a compiler can warn
    // when a new result has no text.
    return "not a replay";
}
