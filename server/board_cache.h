// The board's first rows kept in the HTTP front's memory. Nearly every read
// of the board is its first page (the web page, the game's clients); with
// these rows in memory such a read costs the database one row (the board's
// version), and the rows are read again only after the board changed. The
// version is kept by the database in the transaction of every verdict, so a
// board read after a verdict was stored shows it, whichever front serves it.
// What a route makes of the rows (its JSON, the page) is kept with them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "database.h"
#include "runs.h"

class BoardCache {
public:
    // Rows kept: the web page's 100 and the JSON's default page.
    static constexpr int FIRST_ROWS = 100;

    // The board's rows [offset, offset + limit) and its total, as
    // runs::board gives them, made into an answer by `render` and kept
    // under `key` as long as the board does not change. From memory when
    // the rows lie within the first ones and the board's version is the one
    // they were read at.
    std::string read(db::Connection& connection, int limit, long long offset, const std::string& key,
                     const std::function<std::string(const runs::Board&)>& render);

private:
    // The first rows at one version, and the answers made of them.
    struct Kept {
        runs::Board first;
        std::mutex mutex;  // guards answers
        std::map<std::string, std::string> answers;
    };
    std::shared_ptr<Kept> current(db::Connection& connection);
    std::shared_ptr<Kept> kept();

    std::mutex mutex_;         // guards kept_
    std::mutex refill_mutex_;  // one request reads the rows again; the others wait for them
    std::shared_ptr<Kept> kept_;
};
