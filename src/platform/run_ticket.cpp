// The held run tickets (see run_ticket.h): a queue under one lock.
#include "platform/run_ticket.h"

#include <deque>
#include <mutex>

namespace run_ticket {

namespace {

// Built on first use, so a call during another file's static initialisation still finds it
// constructed.
std::mutex& lock() {
    static std::mutex held_lock;
    return held_lock;
}

// Touch the returned queue only while holding lock().
std::deque<Ticket>& tickets() {
    static std::deque<Ticket> held_tickets;
    return held_tickets;
}

}  // namespace

void offer(const Ticket& ticket) {
    const std::lock_guard<std::mutex> guard(lock());
    tickets().push_back(ticket);
}

bool take(Ticket* ticket) {
    const std::lock_guard<std::mutex> guard(lock());
    // front() on an empty deque is undefined; *ticket stays untouched here.
    if (tickets().empty()) return false;
    *ticket = tickets().front();
    tickets().pop_front();
    return true;
}

// Another thread may change the count once the lock is released, so take() can still return false.
int held() {
    const std::lock_guard<std::mutex> guard(lock());
    return static_cast<int>(tickets().size());
}

void clear() {
    const std::lock_guard<std::mutex> guard(lock());
    tickets().clear();
}

}  // namespace run_ticket
