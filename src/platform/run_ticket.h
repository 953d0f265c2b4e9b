// The run tickets the game holds for its next runs: seeds the world
// ranking's server drew for this player (world_protocol.h). The world client
// hands them in as it fetches them, in the background; the S key takes one
// (platform::seed_run) and the run's replay names it. Safe to call from any
// thread; never blocks on anything but the holder's own lock.
#pragma once

#include <cstdint>
#include <string>

namespace run_ticket {

struct Ticket {
    std::string id;              // 32 hex digits, as the replay's header names it
    std::string seed;            // TICKET_SEED_BYTES raw bytes
    std::int64_t issued_at = 0;  // the server's time of issue, seconds since 1970 UTC
};

// One more ticket for a later run; the oldest offered is taken first.
void offer(const Ticket& ticket);

// Takes the oldest ticket held; false when there is none.
bool take(Ticket* ticket);

// How many are held, for the world client to know when to fetch more.
int held();

// Drops every ticket held (a new player key, the tests).
void clear();

}  // namespace run_ticket
