// The board in the front's memory (see board_cache.h).
#include "board_cache.h"

#include <algorithm>

namespace {

// More changes than this since the order's version: it is read whole again.
constexpr int MOST_CHANGES = 20000;
// A deep read or a player's page whose rows came at another version than the
// order's tries again after updating the order, this many times in all; a
// board changing faster than that is read the database's way.
constexpr int TRIES = 4;
// Rows read on each side of a deep page: a change of the board that moves
// the page by a few places finds its rows among them, not read again.
constexpr int MARGIN = 8;

bool key_above(const runs::BoardKey& a, const runs::BoardKey& b) { return runs::above(a, b); }

}  // namespace

void BoardOrder::assign(const std::vector<runs::BoardKey>& keys) {
    blocks_.clear();
    for (std::size_t at = 0; at < keys.size(); at += BLOCK) {
        const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(at);
        blocks_.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(std::min(BLOCK, keys.size() - at)));
    }
    size_ = static_cast<long long>(keys.size());
}

std::size_t BoardOrder::block_of(const runs::BoardKey& key) const {
    return static_cast<std::size_t>(std::partition_point(blocks_.begin(), blocks_.end(),
                                                         [&key](const std::vector<runs::BoardKey>& block) {
                                                             return runs::above(block.back(), key);
                                                         }) -
                                    blocks_.begin());
}

bool BoardOrder::insert(const runs::BoardKey& key) {
    if (blocks_.empty()) blocks_.emplace_back();
    // Below every key: at the end of the last block.
    const std::size_t b = std::min(block_of(key), blocks_.size() - 1);
    std::vector<runs::BoardKey>& block = blocks_[b];
    const auto at = std::lower_bound(block.begin(), block.end(), key, key_above);
    if (at != block.end() && *at == key) return false;
    block.insert(at, key);
    ++size_;
    if (block.size() > 2 * BLOCK) {
        std::vector<runs::BoardKey> lower(block.begin() + BLOCK, block.end());
        block.resize(BLOCK);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(lower));
    }
    return true;
}

bool BoardOrder::erase(const runs::BoardKey& key) {
    const std::size_t b = block_of(key);
    if (b == blocks_.size()) return false;
    std::vector<runs::BoardKey>& block = blocks_[b];
    const auto at = std::lower_bound(block.begin(), block.end(), key, key_above);
    if (at == block.end() || !(*at == key)) return false;
    block.erase(at);
    --size_;
    if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    return true;
}

long long BoardOrder::above(const runs::BoardKey& key) const {
    const std::size_t b = block_of(key);
    long long count = 0;
    for (std::size_t i = 0; i < b; ++i) count += static_cast<long long>(blocks_[i].size());
    if (b < blocks_.size())
        count += std::lower_bound(blocks_[b].begin(), blocks_[b].end(), key, key_above) - blocks_[b].begin();
    return count;
}

std::vector<runs::BoardKey> BoardOrder::slice(long long offset, int limit) const {
    std::vector<runs::BoardKey> keys;
    std::size_t b = 0;
    while (b < blocks_.size() && offset >= static_cast<long long>(blocks_[b].size()))
        offset -= static_cast<long long>(blocks_[b++].size());
    auto at = static_cast<std::size_t>(offset);
    for (; b < blocks_.size() && keys.size() < static_cast<std::size_t>(limit); ++b, at = 0) {
        for (; at < blocks_[b].size() && keys.size() < static_cast<std::size_t>(limit); ++at)
            keys.push_back(blocks_[b][at]);
    }
    return keys;
}

std::shared_ptr<BoardCache::Kept> BoardCache::kept() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

std::shared_ptr<BoardCache::Kept> BoardCache::current(db::Connection& connection) {
    const long long version = runs::board_version(connection);
    std::shared_ptr<Kept> rows = kept();
    if (rows && rows->first.version == version) return rows;
    const std::lock_guard<std::mutex> refill(refill_mutex_);
    rows = kept();
    // Another request may have read them meanwhile. Rows read now are at
    // least as new as `version`; they carry the version of their own
    // snapshot, so a change that lands meanwhile is seen by the next read.
    // (Not "older than": a database made anew starts counting again.)
    if (!rows || rows->first.version != version) {
        rows = std::make_shared<Kept>();
        rows->first = runs::board(connection, FIRST_ROWS, 0);
        const std::lock_guard<std::mutex> lock(mutex_);
        kept_ = rows;
    }
    return rows;
}

std::string BoardCache::read(db::Connection& connection, int limit, long long offset, const std::string& key,
                             const std::function<std::string(const runs::Board&)>& render) {
    if (offset + limit > FIRST_ROWS) return render(deep_rows(connection, limit, offset));
    const std::shared_ptr<Kept> rows = current(connection);
    {
        const std::lock_guard<std::mutex> lock(rows->mutex);
        const auto found = rows->answers.find(key);
        if (found != rows->answers.end()) return found->second;
    }
    runs::Board board;
    board.total = rows->first.total;
    board.version = rows->first.version;
    const auto size = static_cast<long long>(rows->first.rows.size());
    board.rows.assign(rows->first.rows.begin() + std::min(offset, size),
                      rows->first.rows.begin() + std::min(offset + limit, size));
    std::string answer = render(board);
    const std::lock_guard<std::mutex> lock(rows->mutex);
    return rows->answers.emplace(key, std::move(answer)).first->second;
}

runs::Board BoardCache::deep_rows(db::Connection& connection, int limit, long long offset) {
    const long long first = std::max(0LL, offset - static_cast<long long>(MARGIN));
    const auto before = static_cast<std::size_t>(offset - first);
    for (int attempt = 0; attempt < TRIES && !reading_whole_; ++attempt) {
        std::vector<runs::BoardKey> keys;
        long long version = -1;
        {
            const std::shared_lock<std::shared_mutex> lock(order_mutex_);
            if (order_read_) {
                keys = order_.slice(first, limit + static_cast<int>(before) + MARGIN);
                version = order_version_;
            }
        }
        // Not read yet: one request reads it; the others meanwhile walk.
        if (version < 0) {
            if (!update_order(connection, version, false)) break;
            continue;
        }
        // The rows and the version in one snapshot.
        std::vector<runs::BoardKey> found;
        const runs::Board fetched = runs::board_rows(connection, keys, 1, &found);
        std::vector<runs::BoardKey> page;
        if (fetched.version == version) {
            page.assign(keys.begin() + static_cast<std::ptrdiff_t>(std::min(before, keys.size())),
                        keys.begin() + static_cast<std::ptrdiff_t>(std::min(before + limit, keys.size())));
        } else {
            // The board changed since the order's version: the order is
            // brought to the rows' version, and the page, moved by a few
            // places at most, is looked for among the rows fetched. An
            // order too far behind to be patched is read whole, by one
            // request; the others meanwhile walk.
            const bool whole = fetched.version < version || fetched.version - version >= runs::CHANGES_KEPT;
            if (!update_order(connection, version, !whole)) break;
            const std::shared_lock<std::shared_mutex> lock(order_mutex_);
            if (!order_read_ || order_version_ != fetched.version) continue;
            page = order_.slice(offset, limit);
        }
        // Every key of the page among the rows read, as it was asked for.
        std::map<long long, std::size_t> at;
        for (std::size_t i = 0; i < found.size(); ++i) at[found[i].player] = i;
        runs::Board board;
        board.total = fetched.total;
        board.version = fetched.version;
        for (const runs::BoardKey& key : page) {
            const auto row = at.find(key.player);
            if (row == at.end() || !(found[row->second] == key)) break;
            board.rows.push_back(fetched.rows[row->second]);
            board.rows.back().place = offset + static_cast<long long>(board.rows.size());
        }
        if (board.rows.size() == page.size()) return board;
    }
    return runs::board(connection, limit, offset);
}

std::vector<runs::PlayerView> BoardCache::find_players(db::Connection& connection, const std::string& tag, int limit) {
    for (int attempt = 0;; ++attempt) {
        long long version = 0;
        std::vector<runs::PlayerView> players = runs::find_players(connection, tag, limit, &version);
        if (std::none_of(players.begin(), players.end(), [](const runs::PlayerView& p) { return p.on_board; })) {
            for (runs::PlayerView& player : players) runs::place_runs(&player, 0);
            return players;
        }
        long long seen = -1;
        {
            const std::shared_lock<std::shared_mutex> lock(order_mutex_);
            // The last try takes the order as it is: a place at most a few
            // changes of the board apart from the rows read.
            if (order_read_ && (order_version_ == version || attempt + 1 == TRIES)) {
                for (runs::PlayerView& player : players) runs::place_runs(&player, order_.above(player.key) + 1);
                return players;
            }
            if (order_read_) seen = order_version_;
        }
        update_order(connection, seen, true);
    }
}

bool BoardCache::update_order(db::Connection& connection, long long seen, bool wait) {
    std::unique_lock<std::mutex> updating(order_update_mutex_, std::defer_lock);
    if (wait)
        updating.lock();
    else if (!updating.try_lock())
        return false;
    long long since = 0;
    {
        const std::shared_lock<std::shared_mutex> lock(order_mutex_);
        // Another request updated it meanwhile.
        if (order_read_ && order_version_ != seen) return true;
        since = order_read_ ? order_version_ : -1;
    }
    std::vector<runs::BoardChange> changes;
    long long version = 0;
    if (since >= 0 && runs::board_changes(connection, since, MOST_CHANGES, &changes, &version) &&
        std::none_of(changes.begin(), changes.end(), [](const runs::BoardChange& c) { return c.reset; })) {
        const std::unique_lock<std::shared_mutex> lock(order_mutex_);
        bool agreed = true;
        for (const runs::BoardChange& change : changes)
            agreed = agreed && (change.came ? order_.insert(change.key) : order_.erase(change.key));
        order_version_ = version;
        if (agreed) return true;
        order_read_ = false;
    }
    // Read whole: the first time, after a reset, too far behind, or an
    // order that no longer agreed with its changes.
    struct Reading {
        std::atomic<bool>& whole;
        explicit Reading(std::atomic<bool>& flag) : whole(flag) { whole = true; }
        ~Reading() { whole = false; }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    } reading(reading_whole_);
    std::vector<runs::BoardKey> keys;
    version = runs::board_order(connection, &keys);
    BoardOrder order;
    order.assign(keys);
    const std::unique_lock<std::shared_mutex> lock(order_mutex_);
    order_ = std::move(order);
    order_version_ = version;
    order_read_ = true;
    return true;
}
