// The top-ten ranking and its file.
//
// The file is ten lines of Shift-JIS name, one space, decimal score and
// CR LF, best first. It is read the way ten "%s%d" reads would take it, so a
// hand-edited file reads as the players of the first release saw it, and it is
// rewritten whole through a safe replace so a crash never loses the ranking.
#include "ranking/ranking_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "game/run_tape.h"
#include "platform/platform.h"

namespace {

constexpr int NAME_TEXT_BYTES = NAME_BYTES - 1;  // bytes of name text before the zero byte
// Bytes of the file that are read. A file the game writes is under 300
// bytes (ten lines of at most 15 + 1 + 11 + 2); the rest of the room is for
// hand-edited spacing. A file whose ten rows stand further in reads as if
// it ended here. An over-long name token is read to its end however long it
// is and cut to its first 15 bytes (whole characters), and its score is
// still read from the same line; but a token that runs past this bound ends
// the read inside it: its row takes the cut name and keeps its old score,
// and every row after it keeps its old values.
constexpr std::size_t READ_LIMIT = 4096;

// The white space of a formatted read: space, tab, LF, VT, FF, CR. No byte of
// a Shift-JIS double-byte character is among them.
bool is_space(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// Bytes of `text` up to its zero byte, never past `limit`.
std::size_t bounded_length(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

// Stores a name token of `length` bytes and a zero byte. A token that does not
// fit is cut after its last whole Shift-JIS character within 15 bytes; a lead
// byte with nothing behind it in the token counts as one character.
void store_name(char name[NAME_BYTES], const char* token, std::size_t length) {
    std::size_t kept = length;
    if (length > static_cast<std::size_t>(NAME_TEXT_BYTES)) {
        kept = 0;
        while (kept < length) {
            std::size_t width = platform::is_sjis_lead_byte(static_cast<unsigned char>(token[kept])) ? 2 : 1;
            if (width > length - kept) width = length - kept;
            if (kept + width > static_cast<std::size_t>(NAME_TEXT_BYTES)) break;
            kept += width;
        }
    }
    for (std::size_t i = 0; i < kept; ++i) name[i] = token[i];
    name[kept] = '\0';
}

// A cursor over the file's bytes that reads like "%s" and "%d".
struct Reader {
    const char* bytes;
    std::size_t length;
    std::size_t at = 0;

    bool at_end() const { return at >= length; }
    unsigned char peek() const { return static_cast<unsigned char>(bytes[at]); }
    void skip_space() {
        while (!at_end() && is_space(peek())) ++at;
    }

    // "%s": false at the end of the bytes (the read fails and stores nothing).
    bool read_name(char name[NAME_BYTES]) {
        skip_space();
        if (at_end()) return false;
        std::size_t start = at;
        while (!at_end() && !is_space(peek())) ++at;
        store_name(name, bytes + start, at - start);
        return true;
    }

    // "%d": an optional sign, then decimal digits. A sign is taken even when
    // no digit follows (as a stream read takes it), so the next read starts
    // behind it. Without digits the read fails and `score` keeps its value.
    // A number beyond 32 bits is held at the nearest limit; all of its digits
    // are taken. Returns false when the read failed.
    bool read_score(std::int32_t& score) {
        skip_space();
        if (at_end()) return false;
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            ++at;
        }
        if (at_end() || !is_digit(peek())) return false;
        // Accumulated as a magnitude in 64 bits, capped just past the int32 range.
        constexpr std::int64_t cap = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
        std::int64_t magnitude = 0;
        while (!at_end() && is_digit(peek())) {
            magnitude = magnitude * 10 + (peek() - '0');
            if (magnitude > cap) magnitude = cap;
            ++at;
        }
        std::int64_t value = negative ? -magnitude : magnitude;
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
        score = static_cast<std::int32_t>(value);
        return true;
    }
};

// The file cannot be read or written: one line saying which file and why,
// the run and the session kept, and the game ends at once. A replay of such
// a run ends here as its run did, and the program goes on to say how it
// played; the rest of this frame asks the platform nothing more of the run.
void end_for_ranking_file(const char* cannot) {
    const std::string line = "Varnholt: the ranking file " + platform::shown_path(game.ranking_path) + " " + cannot +
                             ": " + platform::file_failure_reason();
    end_session_early();
    if (platform::replay_playing() != 0) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(platform::ending_with(platform::EXIT_RANKING_FILE));
}

}  // namespace

void parse_ranking(const char* bytes, std::size_t length, RankingEntry rows[RANKING_ROWS]) {
    Reader reader{bytes, length};
    for (int row = 0; row < RANKING_ROWS; ++row) {
        // One "%s%d" read: a failed score leaves the row's score and the next
        // read starts at the token it failed on.
        if (!reader.read_name(rows[row].name)) return;
        if (!reader.read_score(rows[row].score) && reader.at_end()) return;
    }
}

std::string format_ranking(const RankingEntry rows[RANKING_ROWS]) {
    std::string bytes;
    for (int row = 0; row < RANKING_ROWS; ++row) {
        // A row with an empty name has no line: the line " 0" would read
        // back as a row named "0". Such rows are the ones a short file leaves
        // empty at the end of the table, and they read back empty.
        if (rows[row].name[0] == '\0') continue;
        bytes.append(rows[row].name, bounded_length(rows[row].name, NAME_BYTES));
        bytes += ' ';
        bytes += std::to_string(rows[row].score);
        bytes += "\r\n";  // CR LF on every platform: the line end is part of the format
    }
    return bytes;
}

void load_ranking() {
    std::vector<char> contents;
    // Only the head of the file: ten rows never need more, and the board,
    // which reads the file every frame, costs the same for any file.
    if (!platform::read_file(game.ranking_path, contents, READ_LIMIT)) end_for_ranking_file("cannot be read");
    parse_ranking(contents.data(), contents.size(), game.ranking);
}

bool qualifies_for_ranking() { return game.score >= game.ranking[RANKING_ROWS - 1].score; }

// The new table is built in a copy and committed only once the file holds it:
// a failed save ends the game with table and file as they were.
void insert_and_save_ranking() {
    RankingEntry rows[RANKING_ROWS];
    for (int row = 0; row < RANKING_ROWS; ++row) rows[row] = game.ranking[row];

    // Equal scores: the new row goes above them. The old tenth row drops out.
    int i = RANKING_ROWS - 1;
    while (i > 0 && game.score >= rows[i - 1].score) {
        copy_ranking_entry(rows[i], rows[i - 1]);
        --i;
    }
    store_name(rows[i].name, game.name_buffer, bounded_length(game.name_buffer, sizeof game.name_buffer));
    rows[i].score = game.score;

    std::string bytes = format_ranking(rows);
    if (platform::replace_file(game.ranking_path, bytes.data(), bytes.size()) != 0)
        end_for_ranking_file("cannot be written");
    for (int row = 0; row < RANKING_ROWS; ++row) game.ranking[row] = rows[row];
}

void copy_ranking_entry(RankingEntry& destination, const RankingEntry& source) {
    std::size_t length = bounded_length(source.name, NAME_TEXT_BYTES);
    for (std::size_t i = 0; i < length; ++i) destination.name[i] = source.name[i];
    destination.name[length] = '\0';
    destination.score = source.score;
}
