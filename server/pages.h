// The ranking's web pages: the world top 100 and a page per player, in the
// game's own look (its board's white, its dark band and white text, its
// title's green and blue, a heavy Mincho where the browser has one). Plain
// HTML and one style sheet inside it: no script, nothing fetched from
// elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runs.h"

namespace pages {

// Text for HTML: & < > " ' as character references.
std::string escape(const std::string& text);

// The name to show, UTF-8, on the pages and in every JSON answer alike: a
// Shift-JIS name converted (a byte that is no character shows as U+FFFD)
// with its control characters (C0, DEL, C1) left out, or ななしさん when
// nothing is left.
std::string shown_name(const std::string& sjis_name);

// "YYYY-MM-DD" in UTC.
std::string date(std::int64_t seconds);

// With `watch_links` (the service serves the browser edition), every run's
// row links to /play/#watch=ID, which plays that run in the browser.
std::string board_page(const runs::Board& board, bool watch_links = false);
std::string player_page(const std::vector<runs::PlayerView>& players, bool watch_links = false);
std::string not_found_page();

}  // namespace pages
