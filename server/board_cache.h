// The board's first rows kept in the HTTP front's memory. Nearly every read
// of the board is its first page (the web page, the game's clients); with
// these rows in memory such a read costs the database one row (the board's
// version), and the rows are read again only after the board changed. The
// version is kept by the database in the transaction of every verdict, so a
// board read after a verdict was stored shows it, whichever front serves it.
#pragma once

#include <memory>
#include <mutex>

#include "database.h"
#include "runs.h"

class BoardCache {
public:
    // Rows kept: the web page's 100 and the JSON's default page.
    static constexpr int FIRST_ROWS = 100;

    // The board's rows [offset, offset + limit) and its total, as
    // runs::board gives them; from memory when they lie within the first
    // rows and the board's version is the one they were read at.
    runs::Board read(db::Connection& connection, int limit, long long offset);

private:
    std::shared_ptr<const runs::Board> first();

    std::mutex mutex_;         // guards first_
    std::mutex refill_mutex_;  // one request reads the rows again; the others wait for them
    std::shared_ptr<const runs::Board> first_;
};
