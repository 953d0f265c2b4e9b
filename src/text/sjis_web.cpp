// Shift-JIS conversion in the browser, whose C library has no CP932
// converter: the table of sjis_web_table.h, generated from glibc's CP932 at
// build time, characters it drops dropped too. Stops as iconv does: EILSEQ at a byte sequence that is no
// character (or a character CP932 cannot hold), EINVAL at one cut short by
// the end of the input; *in then points at it.
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "text/sjis_convert.h"
#include "text/sjis_web_table.h"

namespace sjis {

namespace {

using sjis_table::Pair;

const Pair* find(const Pair* table, std::size_t count, std::uint32_t key) {
    if (key > 0xFFFF) return nullptr;
    const Pair* end = table + count;
    const Pair* at = std::lower_bound(table, end, key, [](const Pair& pair, std::uint32_t k) { return pair.from < k; });
    return at != end && at->from == key ? at : nullptr;
}

void append_utf8(std::uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | code >> 6));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | code >> 12));
        out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// One character from Shift-JIS: its bytes used, or 0 with *failure set.
std::size_t from_sjis(const unsigned char* in, std::size_t left, std::string* out, int* failure) {
    const std::int32_t single = sjis_table::SINGLE[in[0]];
    if (single >= 0) {
        append_utf8(static_cast<std::uint32_t>(single), out);
        return 1;
    }
    if (single == sjis_table::NEVER) {
        *failure = EILSEQ;
        return 0;
    }
    if (left < 2) {
        *failure = EINVAL;
        return 0;
    }
    const Pair* pair =
        find(sjis_table::DOUBLE, sjis_table::DOUBLE_COUNT, static_cast<std::uint32_t>(in[0] << 8 | in[1]));
    if (pair == nullptr) {
        *failure = EILSEQ;
        return 0;
    }
    append_utf8(pair->to, out);
    return 2;
}

// One character of UTF-8 (shortest form, no surrogate, at most U+10FFFF):
// its bytes used and *code, or 0 with *failure set.
std::size_t read_utf8(const unsigned char* in, std::size_t left, std::uint32_t* code, int* failure) {
    const unsigned char first = in[0];
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if (first < 0x80) {
        *code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, value = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, value = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, value = first & 0x07, least = 0x10000;
    } else {
        *failure = EILSEQ;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= left) {
            *failure = EINVAL;
            return 0;
        }
        if ((in[i] & 0xC0) != 0x80) {
            *failure = EILSEQ;
            return 0;
        }
        value = value << 6 | (in[i] & 0x3F);
    }
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        *failure = EILSEQ;
        return 0;
    }
    *code = value;
    return length;
}

std::size_t to_sjis(const unsigned char* in, std::size_t left, std::string* out, int* failure) {
    std::uint32_t code = 0;
    const std::size_t used = read_utf8(in, left, &code, failure);
    if (used == 0) return 0;
    for (std::size_t i = 0; i < sjis_table::DROPPED_COUNT; ++i)
        if (code >= sjis_table::DROPPED[i].first && code <= sjis_table::DROPPED[i].last) return used;
    const Pair* pair = find(sjis_table::REVERSE, sjis_table::REVERSE_COUNT, code);
    if (pair == nullptr) {
        *failure = EILSEQ;
        return 0;
    }
    if (pair->to > 0xFF) out->push_back(static_cast<char>(pair->to >> 8));
    out->push_back(static_cast<char>(pair->to & 0xFF));
    return used;
}

}  // namespace

int convert(Direction direction, const char** in, std::size_t* left, std::string* out) {
    while (*left > 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*in);
        int failure = 0;
        const std::size_t used = direction == Direction::SJIS_TO_UTF8 ? from_sjis(bytes, *left, out, &failure)
                                                                      : to_sjis(bytes, *left, out, &failure);
        if (used == 0) return failure;
        *in += used;
        *left -= used;
    }
    return 0;
}

}  // namespace sjis
