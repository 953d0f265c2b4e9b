// The tape's encoding and its two directions (see tape.h).
#include "replay/tape.h"

#include <utility>

namespace tape {

namespace {

constexpr std::uint8_t SAME = 0x80;  // kind byte flag: the answer repeats the last one of its kind
constexpr int MAX_VARINT_BYTES = 5;  // a 32-bit value in 7-bit groups

// The last answer of each kind, for the differences (MOUSE keeps x in
// `last` and y in `last_y`).
struct Lasts {
    std::int32_t last[KIND_LIMIT] = {};
    std::int32_t last_y = 0;
    std::string last_file;  // contents of the last file read
};

struct Tape {
    Mode mode = Mode::OFF;
    std::string bytes;
    std::size_t at = 0;  // playing: next byte
    Lasts lasts;
    std::uint32_t frames = 0;
    bool departed = false;
    std::uint32_t departed_frame = 0;
    bool finished = false;  // playing: the run is over, no question is taken
    int text_inputs = 0;
    bool draws_taped = false;  // playing a format 1 tape
};

Tape tape;

std::uint32_t zigzag(std::int32_t value) {
    const std::uint32_t sign = value < 0 ? 0xFFFFFFFFu : 0u;
    return (static_cast<std::uint32_t>(value) << 1) ^ sign;
}
std::int32_t unzigzag(std::uint32_t value) { return static_cast<std::int32_t>((value >> 1) ^ (~(value & 1) + 1)); }

// Differences wrap in 32 bits, so any two answers have one.
std::int32_t difference(std::int32_t value, std::int32_t last) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(last));
}
std::int32_t add(std::int32_t last, std::int32_t difference) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(last) + static_cast<std::uint32_t>(difference));
}

// ------------------------------------------------------------ writing
void put_byte(std::uint8_t byte) { tape.bytes.push_back(static_cast<char>(byte)); }

void put_varint(std::uint32_t value) {
    while (value >= 0x80) {
        put_byte(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    put_byte(static_cast<std::uint8_t>(value));
}

void put_bytes(const std::string& bytes) {
    put_varint(static_cast<std::uint32_t>(bytes.size()));
    tape.bytes += bytes;
}

// One number of a kind, as a difference from the last, or the SAME flag.
void put_number(Kind kind, std::int32_t value) {
    std::int32_t& last = tape.lasts.last[kind];
    if (value == last) {
        put_byte(kind | SAME);
        return;
    }
    put_byte(kind);
    put_varint(zigzag(difference(value, last)));
    last = value;
}

// ------------------------------------------------------------ reading
void mark_departed() {
    if (tape.departed) return;
    tape.departed = true;
    tape.departed_frame = tape.frames;
}

bool get_byte(std::uint8_t* byte) {
    if (tape.at >= tape.bytes.size()) return false;
    *byte = static_cast<std::uint8_t>(tape.bytes[tape.at++]);
    return true;
}

bool get_varint(std::uint32_t* value) {
    std::uint32_t result = 0;
    for (int i = 0; i < MAX_VARINT_BYTES; ++i) {
        std::uint8_t byte = 0;
        if (!get_byte(&byte)) return false;
        result |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            *value = result;
            return true;
        }
    }
    return false;  // longer than any 32-bit value
}

bool get_bytes(std::string* bytes) {
    std::uint32_t count = 0;
    if (!get_varint(&count) || count > tape.bytes.size() - tape.at) return false;
    bytes->assign(tape.bytes, tape.at, count);
    tape.at += count;
    return true;
}

// The next entry's kind byte; false (and departed) unless it is `kind`.
// `same` tells whether the SAME flag is set.
bool expect(Kind kind, bool* same) {
    if (tape.departed || tape.finished) return false;
    std::uint8_t byte = 0;
    if (!get_byte(&byte) || (byte & ~SAME) != kind) {
        mark_departed();
        return false;
    }
    *same = (byte & SAME) != 0;
    return true;
}

// The number after a kind byte already taken.
bool get_number(Kind kind, bool same, std::int32_t* value) {
    std::int32_t& last = tape.lasts.last[kind];
    if (!same) {
        std::uint32_t coded = 0;
        if (!get_varint(&coded)) {
            mark_departed();
            return false;
        }
        last = add(last, unzigzag(coded));
    }
    *value = last;
    return true;
}

// A plain zigzag varint: the answer to a question, or a mouse difference.
bool get_plain(std::int32_t* value) {
    std::uint32_t coded = 0;
    if (!get_varint(&coded)) {
        mark_departed();
        return false;
    }
    *value = unzigzag(coded);
    return true;
}

}  // namespace

Mode mode() { return tape.mode; }
bool recording() { return tape.mode == Mode::RECORDING; }
bool playing() { return tape.mode == Mode::PLAYING; }

void start_recording() {
    tape = Tape{};
    tape.mode = Mode::RECORDING;
}

std::size_t length() { return tape.bytes.size(); }

std::string stop_recording() {
    std::string bytes = std::move(tape.bytes);
    tape = Tape{};
    return bytes;
}

void start_playing(std::string bytes, bool draws_taped) {
    tape = Tape{};
    tape.bytes = std::move(bytes);
    tape.mode = Mode::PLAYING;
    tape.draws_taped = draws_taped;
}

bool draws_taped() { return tape.draws_taped; }

void stop_playing() { tape.mode = Mode::OFF; }

void frame_end() {
    if (tape.mode != Mode::OFF) ++tape.frames;
}
std::uint32_t frames() { return tape.frames; }
int text_inputs() { return tape.text_inputs; }
bool departed() { return tape.departed; }
std::uint32_t departed_frame() { return tape.departed_frame; }
bool exhausted() { return tape.mode == Mode::PLAYING && tape.at >= tape.bytes.size(); }
void depart() { mark_departed(); }
void finish() { tape.finished = true; }
bool finished() { return tape.finished; }

int number(Kind kind, int answer) {
    if (recording()) put_number(kind, answer);
    if (!playing()) return answer;
    bool same = false;
    std::int32_t value = 0;
    if (!expect(kind, &same) || !get_number(kind, same, &value)) return 0;
    return value;
}

int asked(Kind kind, int question, int answer) {
    if (recording()) {
        put_number(kind, question);
        put_varint(zigzag(answer));
    }
    if (!playing()) return answer;
    bool same = false;
    std::int32_t recorded_question = 0;
    std::int32_t value = 0;
    if (!expect(kind, &same) || !get_number(kind, same, &recorded_question) || !get_plain(&value)) return 0;
    if (recorded_question != question) {
        mark_departed();
        return 0;
    }
    return value;
}

void mouse(int* x, int* y) {
    std::int32_t& last_x = tape.lasts.last[MOUSE];
    std::int32_t& last_y = tape.lasts.last_y;
    if (recording()) {
        if (*x == last_x && *y == last_y) {
            put_byte(MOUSE | SAME);
        } else {
            put_byte(MOUSE);
            put_varint(zigzag(difference(*x, last_x)));
            put_varint(zigzag(difference(*y, last_y)));
            last_x = *x;
            last_y = *y;
        }
    }
    if (!playing()) return;
    *x = 0;
    *y = 0;
    bool same = false;
    if (!expect(MOUSE, &same)) return;
    if (!same) {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        if (!get_plain(&dx) || !get_plain(&dy)) return;
        last_x = add(last_x, dx);
        last_y = add(last_y, dy);
    }
    *x = last_x;
    *y = last_y;
}

int text_input(int result, std::string* typed) {
    tape.text_inputs += 1;
    if (recording()) {
        put_byte(TEXT_INPUT);
        put_varint(zigzag(result));
        if (result == 0) put_bytes(*typed);
    }
    if (!playing()) return result;
    typed->clear();
    bool same = false;
    std::int32_t value = 0;
    if (!expect(TEXT_INPUT, &same) || same || !get_plain(&value)) return -1;
    if (value == 0 && !get_bytes(typed)) {
        mark_departed();
        return -1;
    }
    return value;
}

int file_read(int result, std::string* contents) {
    std::string& last = tape.lasts.last_file;
    if (recording()) {
        if (result == 0 && *contents == last) {
            put_byte(FILE_READ | SAME);
        } else {
            put_byte(FILE_READ);
            put_varint(zigzag(result));
            if (result == 0) {
                put_bytes(*contents);
                last = *contents;
            }
        }
    }
    if (!playing()) return result;
    // Past the run's end the file reads as it last did: the game never
    // stops on a file it cannot read in a replay.
    *contents = last;
    bool same = false;
    if (!expect(FILE_READ, &same)) return 0;
    if (same) {
        *contents = last;
        return 0;
    }
    std::int32_t value = 0;
    if (!get_plain(&value)) return 0;
    if (value == 0) {
        if (!get_bytes(contents)) {
            mark_departed();
            *contents = last;
            return 0;
        }
        last = *contents;
    }
    return value;
}

bool checksum(std::uint32_t value) {
    if (recording()) {
        put_byte(CHECKSUM);
        put_varint(value);
    }
    if (!playing()) return true;
    bool same = false;
    std::uint32_t recorded = 0;
    if (!expect(CHECKSUM, &same) || same || !get_varint(&recorded) || recorded != value) {
        mark_departed();
        return false;
    }
    return true;
}

}  // namespace tape
