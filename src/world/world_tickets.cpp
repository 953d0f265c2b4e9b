// Run tickets, the game's side (see world.h): the tickets file beside the
// player key, and keeping it filled from the server on the sender's thread.
#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/private_files.h"
#include "replay/run_ticket.h"
#include "world/protocol.h"
#include "world/world.h"

namespace world {

namespace {

constexpr std::size_t MOST_TICKETS_FILE_BYTES = 4096;  // three lines of 80 bytes, and room

bool is_hex_digits(const std::string& text, std::size_t digits) {
    return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string hex_of(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += DIGITS[static_cast<unsigned char>(c) >> 4];
        hex += DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string bytes_of(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

std::string tickets_path() {
    const std::string key = player_key_path();
    return key.empty() ? std::string() : files::folder_of(key) + "/" + TICKETS_FILE;
}

std::vector<run_ticket::Ticket> read_tickets(const std::string& text, std::int64_t now) {
    std::vector<run_ticket::Ticket> tickets;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && tickets.size() < static_cast<std::size_t>(TICKETS_KEPT)) {
        std::istringstream fields(line);
        std::string id, seed, expires, more;
        if (!(fields >> id >> seed >> expires) || (fields >> more)) continue;
        if (!is_hex_digits(id, 2 * world_protocol::TICKET_ID_BYTES) ||
            !is_hex_digits(seed, 2 * world_protocol::TICKET_SEED_BYTES) || expires.empty() || expires.size() > 18 ||
            expires.find_first_not_of("0123456789") != std::string::npos)
            continue;
        run_ticket::Ticket ticket{id, bytes_of(seed), std::stoll(expires)};
        if (ticket.expires_at > now) tickets.push_back(ticket);
    }
    return tickets;
}

std::string tickets_text(const std::vector<run_ticket::Ticket>& tickets) {
    std::string text;
    for (const run_ticket::Ticket& ticket : tickets)
        text += ticket.id + " " + hex_of(ticket.seed) + " " + std::to_string(ticket.expires_at) + "\n";
    return text;
}

void keep_tickets(const std::string& server, const std::string& path, const std::atomic<bool>* cancel) {
    if (path.empty()) return;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    std::string text;
    if (private_files::present(path) && files::read_whole(path.c_str(), &text, MOST_TICKETS_FILE_BYTES) != 0)
        text.clear();
    const std::vector<run_ticket::Ticket> in_file = read_tickets(text, now);
    // The ones the S key took since: theirs are the runs now.
    const std::vector<std::string> taken = run_ticket::taken();
    std::vector<run_ticket::Ticket> held;
    for (const run_ticket::Ticket& ticket : in_file)
        if (std::find(taken.begin(), taken.end(), ticket.id) == taken.end()) held.push_back(ticket);
    // What the file holds is at hand at once, before any fetching.
    run_ticket::hold(held);
    // A key is made for the first ticket as for the first replay sent.
    std::string key;
    std::string problem;
    if (static_cast<int>(held.size()) < TICKETS_KEPT && player_key(player_key_path(), &key, &problem)) {
        while (static_cast<int>(held.size()) < TICKETS_KEPT && !(cancel != nullptr && cancel->load())) {
            run_ticket::Ticket fetched;
            if (!fetch_ticket(server, key, now, &fetched, &problem, cancel)) break;
            held.push_back(fetched);
        }
    }
    // Not written (no folder, a full disk): the ones fetched are held for
    // this game alone.
    if (tickets_text(held) != text && private_files::make_private_folders(files::folder_of(path)))
        private_files::replace_private_file(path, tickets_text(held));
    run_ticket::hold(held);
}

}  // namespace world
