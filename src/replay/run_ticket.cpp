// The held run tickets (see run_ticket.h): a queue under one lock.
#include "replay/run_ticket.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace run_ticket {

namespace {

struct Holder {
    // Guards both containers below. The front of `tickets` is the oldest.
    std::mutex lock;
    std::deque<Ticket> tickets;
    std::vector<std::string> taken;  // since the last taken()
};

Holder& holder() {
    static Holder* one = new Holder;  // never destroyed: the world client's thread may outlive the statics
    return *one;
}

// The caller holds `h.lock`.
bool was_taken(const Holder& h, const std::string& id) {
    return std::find(h.taken.begin(), h.taken.end(), id) != h.taken.end();
}

std::atomic<TakenListener> taken_listener{nullptr};

// The oldest ticket held that has not run out, taken under the lock.
bool take_held(Ticket* ticket, std::int64_t now) {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    while (!h.tickets.empty()) {
        // A copy, because pop_front() destroys the element.
        const Ticket next = h.tickets.front();
        h.tickets.pop_front();
        // A ticket expiring exactly now has run out: at 1000, an expiry of 1000 is dropped and
        // 1001 is taken. Dropped ids are not noted as taken.
        if (next.expires_at != 0 && next.expires_at <= now) continue;
        // Noted under the same lock as the removal, so hold() cannot put the ticket back in
        // between.
        h.taken.push_back(next.id);
        *ticket = next;
        return true;
    }
    return false;
}

}  // namespace

void offer(const Ticket& ticket) {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    h.tickets.push_back(ticket);
}

// Only ids not yet collected through taken() are filtered out. Once the caller has collected them,
// it must leave them out of `tickets` itself.
void hold(const std::vector<Ticket>& tickets) {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    h.tickets.clear();
    for (const Ticket& ticket : tickets)
        if (!was_taken(h, ticket.id)) h.tickets.push_back(ticket);
}

bool take(Ticket* ticket, std::int64_t now) {
    if (!take_held(ticket, now)) return false;
    // take_held() has released the lock by now, so the listener, which runs on the taking thread,
    // may call held() or taken() without a deadlock.
    const TakenListener listener = taken_listener.load();
    if (listener != nullptr) listener();
    return true;
}

void listen_to_taken(TakenListener listener) { taken_listener.store(listener); }

int held() {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    return static_cast<int>(h.tickets.size());
}

std::vector<std::string> taken() {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    std::vector<std::string> ids;
    // The swap empties the list as it is read, so each noted id is handed out once.
    ids.swap(h.taken);
    return ids;
}

void clear() {
    Holder& h = holder();
    const std::lock_guard<std::mutex> guard(h.lock);
    h.tickets.clear();
    h.taken.clear();
}

}  // namespace run_ticket
