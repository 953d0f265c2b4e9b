// Submissions allowed per player key and per address: a bucket per name
// that holds `burst` submissions and fills at `per_minute`. Kept in the
// service's memory (each front counts its own). The same buckets hold a
// budget of verification CPU time: then each take costs what the run's
// verification is expected to cost, in milliseconds.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
public:
    RateLimit(int per_minute, int burst);

    // Takes `cost` (one submission, or milliseconds of a budget; at most
    // the burst) from `name`'s bucket at `now`: 0 when it held that much,
    // else the whole seconds until it will (at least 1).
    int take(const std::string& name, std::chrono::steady_clock::time_point now, double cost = 1.0);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point filled;
    };
    // Drops the buckets that have filled up again: they hold nothing to remember.
    void forget_full(std::chrono::steady_clock::time_point now);

    double per_second_;
    double burst_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t takes_since_sweep_ = 0;
    std::mutex mutex_;
};
