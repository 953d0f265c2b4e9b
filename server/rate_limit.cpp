// Token buckets by name (see rate_limit.h).
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t SWEEP_EVERY = 4096;  // takes between sweeps of full buckets

}  // namespace

// Dividing by 60.0 keeps the fraction: 30 per minute becomes 0.5 a second, where whole numbers
// would give 0.
RateLimit::RateLimit(int per_minute, int burst) : per_second_(per_minute / 60.0), burst_(burst) {}

int RateLimit::take(const std::string& name, std::chrono::steady_clock::time_point now, double cost) {
    // A bucket never holds more than the burst, so a larger cost could never be met; capped, it
    // takes a full bucket.
    cost = std::min(cost, burst_);
    const std::lock_guard<std::mutex> lock(mutex_);
    // The sweep comes before the lookup, since erasing the bucket just found would leave `found`
    // dangling.
    if (++takes_since_sweep_ >= SWEEP_EVERY) forget_full(now);
    auto found = buckets_.find(name);
    if (found == buckets_.end()) found = buckets_.emplace(name, Bucket{burst_, now}).first;
    Bucket& bucket = found->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.filled).count();
    bucket.tokens = std::min(burst_, bucket.tokens + elapsed * per_second_);
    bucket.filled = now;
    if (bucket.tokens >= cost) {
        bucket.tokens -= cost;
        return 0;
    }
    // A refused take removes no tokens. With 0.2 tokens, a cost of 1 and 0.5 a second, 0.8 / 0.5 =
    // 1.6 rounds up to 2.
    return std::max(1, static_cast<int>(std::ceil((cost - bucket.tokens) / per_second_)));
}

void RateLimit::forget_full(std::chrono::steady_clock::time_point now) {
    takes_since_sweep_ = 0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.filled).count();
        if (it->second.tokens + elapsed * per_second_ >= burst_)
            it = buckets_.erase(it);
        else
            ++it;
    }
}
