// The board's first rows in memory (see board_cache.h).
#include "board_cache.h"

#include <algorithm>

std::shared_ptr<const runs::Board> BoardCache::first() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return first_;
}

runs::Board BoardCache::read(db::Connection& connection, int limit, long long offset) {
    if (offset + limit > FIRST_ROWS) return runs::board(connection, limit, offset);
    const long long version = runs::board_version(connection);
    std::shared_ptr<const runs::Board> kept = first();
    if (!kept || kept->version != version) {
        const std::lock_guard<std::mutex> refill(refill_mutex_);
        kept = first();
        // Another request may have read them meanwhile. Rows read now are at
        // least as new as `version`; they carry the version of their own
        // snapshot, so a change that lands meanwhile is seen by the next read.
        // (Not "older than": a database made anew starts counting again.)
        if (!kept || kept->version != version) {
            kept = std::make_shared<const runs::Board>(runs::board(connection, FIRST_ROWS, 0));
            const std::lock_guard<std::mutex> lock(mutex_);
            first_ = kept;
        }
    }
    runs::Board board;
    board.total = kept->total;
    board.version = kept->version;
    const auto begin = kept->rows.begin() + std::min<long long>(offset, static_cast<long long>(kept->rows.size()));
    const auto end =
        kept->rows.begin() + std::min<long long>(offset + limit, static_cast<long long>(kept->rows.size()));
    board.rows.assign(begin, end);
    return board;
}
