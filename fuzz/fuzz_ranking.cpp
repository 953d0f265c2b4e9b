// Fuzz target: the ranking file reader.
//
// Any bytes a player may leave in ranking/ranking.txt must read without
// overrunning a row, give names the file format can hold, and a table that the
// game writes back and reads again unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/run_tape.h"
#include "ranking/ranking_table.h"

namespace {

// Rows before the read, as the game holds them after an earlier load.
void fill_earlier_rows(RankingEntry rows[RANKING_ROWS]) {
    for (int row = 0; row < RANKING_ROWS; ++row) {
        std::memset(rows[row].name, 0x7E, sizeof rows[row].name);  // no zero byte: a read must write one
        std::memcpy(rows[row].name, "earlier", 8);
        rows[row].score = 1000 - row;
    }
}

bool is_space(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "ranking reader: %s\n", what);
        std::abort();
    }
}

}  // namespace

// The fuzzer plays no run and opens no window: a failed save has nothing else to keep.
void end_session_early() {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader gets exactly the file's bytes: a copy of their own, so ASan
    // sees any read past the end.
    char* bytes = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size > 0) std::memcpy(bytes, data, size);

    RankingEntry rows[RANKING_ROWS];
    fill_earlier_rows(rows);
    parse_ranking(bytes, size, rows);
    std::free(bytes);

    bool every_name_filled = true;
    std::size_t named_rows = 0;
    for (const RankingEntry& row : rows) {
        std::size_t length = strnlen(row.name, NAME_BYTES);
        check(length < static_cast<std::size_t>(NAME_BYTES), "a name has no zero byte within its 16 bytes");
        for (std::size_t i = 0; i < length; ++i)
            check(!is_space(static_cast<unsigned char>(row.name[i])), "a name holds white space");
        if (length == 0) every_name_filled = false;
        if (length > 0) ++named_rows;
    }

    // The table the game would write: one line for each row with a name
    // (ten for a full table), each ending in CR LF.
    std::string file = format_ranking(rows);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < file.size(); ++at)
        if (file[at] == '\n') {
            check(at > 0 && file[at - 1] == '\r', "a line ends in a bare LF");
            ++lines;
        }
    check(lines == named_rows && (file.empty() || file.back() == '\n'),
          "the written file has not one line for each named row");

    // A short file read at a fresh start (every row empty before) is written
    // back just as short and reads again as the same table.
    {
        RankingEntry fresh[RANKING_ROWS] = {};
        char* copy = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
        if (size > 0) std::memcpy(copy, data, size);
        parse_ranking(copy, size, fresh);
        std::free(copy);
        // Rows the file never reached: empty, score 0, and only at the end
        // (a token that starts with a zero byte makes other empty rows).
        bool empties_at_end = true;
        for (int row = 0; row < RANKING_ROWS; ++row) {
            bool empty = fresh[row].name[0] == '\0';
            if (empty && fresh[row].score != 0) empties_at_end = false;
            if (!empty && row > 0 && fresh[row - 1].name[0] == '\0') empties_at_end = false;
        }
        if (empties_at_end) {
            std::string written = format_ranking(fresh);
            RankingEntry again[RANKING_ROWS] = {};
            parse_ranking(written.data(), written.size(), again);
            for (int row = 0; row < RANKING_ROWS; ++row) {
                check(std::strcmp(again[row].name, fresh[row].name) == 0,
                      "a short file's name changed on write and read");
                check(again[row].score == fresh[row].score, "a short file's score changed on write and read");
            }
        }
    }

    // Written and read again, the table is the same. An empty name (a token
    // that starts with a zero byte) cannot be written: that case is left out.
    if (every_name_filled) {
        RankingEntry again[RANKING_ROWS];
        fill_earlier_rows(again);
        parse_ranking(file.data(), file.size(), again);
        for (int row = 0; row < RANKING_ROWS; ++row) {
            check(std::strcmp(again[row].name, rows[row].name) == 0, "a name changed on write and read");
            check(again[row].score == rows[row].score, "a score changed on write and read");
        }
        check(format_ranking(again) == file, "the file changed on a second write");
    }
    return 0;
}
