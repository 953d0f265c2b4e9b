// Shift-JIS conversion through Windows' own code page 932 tables, one
// character at a time, so a stop names exactly the bytes that could not be
// converted (the name entry must know). Where a character starts and ends is
// the text room's one rule (sjis_convert.h), so a byte Windows' table would
// take alone (0x80, 0xA0, 0xFD to 0xFF) stops here as it does on Linux.
#include <windows.h>

#include <cerrno>

#include "text/sjis_convert.h"

namespace sjis {

namespace {

constexpr UINT SJIS_CODE_PAGE = 932;

// One character from `code_page` to UTF-16. 0 when it is not one.
int to_wide(UINT code_page, const char* bytes, std::size_t length, wchar_t wide[2]) {
    return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), wide, 2);
}

}  // namespace

// Returns EILSEQ for a byte sequence that is no character of the source or
// has none in the target, EINVAL for a character cut off at the end.
int convert(Direction direction, const char** in, std::size_t* left, std::string* out) {
    const bool from_sjis = direction == Direction::SJIS_TO_UTF8;
    while (*left > 0) {
        const auto lead = static_cast<unsigned char>(**in);
        const std::size_t length = from_sjis ? sjis_sequence_length(lead) : utf8_sequence_length(lead);
        if (length == 0) return EILSEQ;
        if (length > *left) return EINVAL;
        wchar_t wide[2];
        const int units = to_wide(from_sjis ? SJIS_CODE_PAGE : CP_UTF8, *in, length, wide);
        if (units == 0) return EILSEQ;
        char bytes[8];
        BOOL defaulted = FALSE;
        const int made = from_sjis ? WideCharToMultiByte(CP_UTF8, 0, wide, units, bytes, sizeof bytes, nullptr, nullptr)
                                   : WideCharToMultiByte(SJIS_CODE_PAGE, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                                         sizeof bytes, nullptr, &defaulted);
        if (made <= 0 || defaulted) return EILSEQ;
        out->append(bytes, static_cast<std::size_t>(made));
        *in += length;
        *left -= length;
    }
    return 0;
}

}  // namespace sjis
