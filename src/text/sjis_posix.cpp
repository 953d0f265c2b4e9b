// Shift-JIS conversion through the C library's iconv with the "CP932" table.
// SDL's own converter skips bytes it cannot convert without a word; the name
// entry must know, so iconv is called directly.
#include <iconv.h>

#include <cerrno>

#include "text/sjis_convert.h"

namespace sjis {

namespace {

const char* const SJIS_CODE_PAGE = "CP932";

// Converters are opened once and kept: opening one costs far more than a
// short conversion, and the game converts every text it draws. An iconv
// converter holds the state of the conversion under way, so each thread that
// converts (the ranking service converts names on many) keeps its own,
// closed when the thread ends.
struct KeptConverter {
    KeptConverter() = default;
    KeptConverter(const KeptConverter&) = delete;
    KeptConverter& operator=(const KeptConverter&) = delete;
    ~KeptConverter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
};

iconv_t converter(const char* to, const char* from, KeptConverter* kept) {
    if (kept->cd == reinterpret_cast<iconv_t>(-1)) kept->cd = iconv_open(to, from);
    if (kept->cd != reinterpret_cast<iconv_t>(-1)) iconv(kept->cd, nullptr, nullptr, nullptr, nullptr);
    return kept->cd;
}

iconv_t sjis_to_utf8_converter() {
    thread_local KeptConverter kept;
    return converter("UTF-8", SJIS_CODE_PAGE, &kept);
}

iconv_t utf8_to_sjis_converter() {
    thread_local KeptConverter kept;
    return converter(SJIS_CODE_PAGE, "UTF-8", &kept);
}

}  // namespace

// Returns iconv's errno for a stop (EILSEQ, EINVAL).
int convert(Direction direction, const char** in, std::size_t* left, std::string* out) {
    iconv_t cd = direction == Direction::SJIS_TO_UTF8 ? sjis_to_utf8_converter() : utf8_to_sjis_converter();
    if (cd == reinterpret_cast<iconv_t>(-1)) return EBADF;
    char chunk[256];
    while (*left > 0) {
        char* from = const_cast<char*>(*in);
        char* to = chunk;
        std::size_t room = sizeof chunk;
        std::size_t result = iconv(cd, &from, left, &to, &room);
        out->append(chunk, static_cast<std::size_t>(to - chunk));
        *in = from;
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
    }
    return 0;
}

}  // namespace sjis
