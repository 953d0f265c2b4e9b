// Not built yet: placeholder bodies so the game links.
#include "ranking/ranking_table.h"

void load_ranking() {}
bool qualifies_for_ranking() { return false; }
void insert_and_save_ranking() {}
void copy_ranking_entry(RankingEntry&, const RankingEntry&) {}
void parse_ranking(const char*, std::size_t, RankingEntry*) {}
std::string format_ranking(const RankingEntry*) { return {}; }
