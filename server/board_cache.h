// The board in the HTTP front's memory.
//
// Its first rows: nearly every read of the board is its first page (the web
// page, the game's clients); with these rows in memory such a read costs the
// database one row (the board's version), and the rows are read again only
// after the board changed. The version is kept by the database in the
// transaction of every verdict, so a board read after a verdict was stored
// shows it, whichever front serves it. What a route makes of the rows (its
// JSON, the page) is kept with them.
//
// Its whole order: every player's key (score, accepted order), best first,
// read whole at the first read that needs it and then patched with the
// changes the database logs with every version (migration 3). A page deep
// in the board takes its keys from here and reads only its own rows by
// their players (no walk over the rows above it), and a player's world
// place is the number of keys above theirs (no count of the board). Both
// are checked against the database's version in the same statement that
// reads the rows, so what is shown is one version of the board.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "database.h"
#include "runs.h"

// The board's keys, best first, in blocks of at most 2 * BLOCK keys: the key
// at a place and the place of a key are found by adding up the blocks' sizes
// (a thousand of them for a million players) and one search in a block, and
// a change moves the keys of one block.
class BoardOrder {
public:
    static constexpr std::size_t BLOCK = 1024;

    // `keys` best first.
    void assign(const std::vector<runs::BoardKey>& keys);
    // False when `key` is there already / is not there: the order no longer
    // agrees with the database's and is read again.
    bool insert(const runs::BoardKey& key);
    bool erase(const runs::BoardKey& key);

    long long size() const { return size_; }
    // How many keys stand above `key` (its place less one, whether or not
    // `key` itself is on the board).
    long long above(const runs::BoardKey& key) const;
    // The keys of places offset + 1 to offset + limit (fewer at the end).
    std::vector<runs::BoardKey> slice(long long offset, int limit) const;

private:
    // The first block whose last key does not stand above `key`, or the
    // number of blocks when there is none.
    std::size_t block_of(const runs::BoardKey& key) const;

    std::vector<std::vector<runs::BoardKey>> blocks_;
    long long size_ = 0;
};

class BoardCache {
public:
    // Rows kept: the web page's 100 and the JSON's default page.
    static constexpr int FIRST_ROWS = 100;

    // The board's rows [offset, offset + limit) and its total, as
    // runs::board gives them, made into an answer by `render`. Within the
    // first rows: kept under `key` as long as the board does not change.
    // Past them: the rows of the keys the whole order holds there.
    std::string read(db::Connection& connection, int limit, long long offset, const std::string& key,
                     const std::function<std::string(const runs::Board&)>& render);

    // The players whose tag is `tag`, as runs::find_players reads them, with
    // their world places and their runs' places (runs::place_runs) from the
    // whole order.
    std::vector<runs::PlayerView> find_players(db::Connection& connection, const std::string& tag, int limit);

private:
    // The first rows at one version, and the answers made of them.
    struct Kept {
        runs::Board first;
        std::mutex mutex;  // guards answers
        std::map<std::string, std::string> answers;
    };
    std::shared_ptr<Kept> current(db::Connection& connection);
    std::shared_ptr<Kept> kept();

    // The rows past the first ones, from the whole order.
    runs::Board deep_rows(db::Connection& connection, int limit, long long offset);
    // Brings the whole order to a version other than `seen` (the database's
    // version now), by its changes or by reading it whole. `seen` is the
    // version the order was found at (or -1: not read yet). Without `wait`,
    // false at once when another request is updating it (the caller then
    // reads the database's way rather than wait for a whole read).
    bool update_order(db::Connection& connection, long long seen, bool wait);

    std::mutex mutex_;         // guards kept_
    std::mutex refill_mutex_;  // one request reads the rows again; the others wait for them
    std::shared_ptr<Kept> kept_;

    std::shared_mutex order_mutex_;  // guards order_, order_version_, order_read_
    std::mutex order_update_mutex_;  // one request updates the order; the others wait for it
    // Set while the order is read whole (a second at a million players):
    // deep pages meanwhile are the database's walk instead of a wait.
    std::atomic<bool> reading_whole_{false};
    BoardOrder order_;
    long long order_version_ = 0;
    bool order_read_ = false;
};
