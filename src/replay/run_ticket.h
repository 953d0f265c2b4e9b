// The run tickets the game holds for its next runs: seeds the world
// ranking's server drew for this player (world_protocol.h). The world client
// hands them in as it fetches them, in the background; the S key takes one
// (platform::seed_run) and the run's replay names it. Safe to call from any
// thread; never blocks on anything but the holder's own lock, never touches
// a file or the network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace run_ticket {

struct Ticket {
    std::string id;               // 32 hex digits, as the replay's header names it
    std::string seed;             // TICKET_SEED_BYTES raw bytes
    std::int64_t expires_at = 0;  // by this machine's clock, seconds since 1970 UTC (0: never)
};

// One more ticket for a later run; the oldest offered is taken first.
void offer(const Ticket& ticket);

// The tickets held become `tickets`, at once (the world client after it
// read or fetched them); the ones taken meanwhile stay taken.
void hold(const std::vector<Ticket>& tickets);

// Takes the oldest ticket held that has not run out at `now` (the ones that
// have are dropped); false when there is none. A ticket taken is told to the
// listener (below), outside the holder's lock.
bool take(Ticket* ticket, std::int64_t now);

// Who hears that a ticket was taken: the world ranking's sender while it
// runs, to drop it from its file and fetch the next; nobody by default.
using TakenListener = void (*)();
void listen_to_taken(TakenListener listener);

// How many are held.
int held();

// The ids of the tickets taken since the last call, for the world client to
// drop from its file.
std::vector<std::string> taken();

// Drops every ticket held and every id taken (the tests).
void clear();

}  // namespace run_ticket
