// The board's first rows in memory (see board_cache.h).
#include "board_cache.h"

#include <algorithm>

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
    if (offset + limit > FIRST_ROWS) return render(runs::board(connection, limit, offset));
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
