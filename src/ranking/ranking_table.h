// The top-ten ranking and its file: ten lines of Shift-JIS name, one space,
// decimal score and CR LF, best first.
#pragma once

#include <cstddef>
#include <string>

#include "game/game_state.h"

// Reads the file at `ranking_path` into `ranking` as parse_ranking does,
// looking at its first 4096 bytes only (ten rows never need more): the
// bytes read end there, even inside a name token (see READ_LIMIT). Ends the
// process with status 1 and one line when it cannot be read.
void load_ranking();

// True when `score` is at least the tenth row's score.
bool qualifies_for_ranking();

// Inserts `name_buffer` and `score` and rewrites the file; ends the process
// with status 1 when it cannot be written, leaving table and file as they were.
void insert_and_save_ranking();

// Copies name (up to and including its zero byte), then score.
void copy_ranking_entry(RankingEntry& destination, const RankingEntry& source);

// Reads ten rows from the bytes of a ranking file as ten "%s%d" reads would:
// rows the bytes do not fill keep their values. A name token longer than 15
// bytes is cut at a Shift-JIS character boundary; the score is still taken
// from the same line.
void parse_ranking(const char* bytes, std::size_t length, RankingEntry rows[RANKING_ROWS]);

// The file's bytes for ten rows, every line ending in CR LF. A row with an
// empty name gets no line (the format cannot hold an empty name), so a table
// read from a short file is written as a file just as short.
std::string format_ranking(const RankingEntry rows[RANKING_ROWS]);
