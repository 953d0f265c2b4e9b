// The world ranking's sender: saved replays go to the server on a thread of
// its own, through the outbox (see world.h).
//
// The frame's side only queues a replay under a lock held for a moment. The
// thread puts each queued replay in the outbox first, so that a game ended
// meanwhile loses nothing, then sends the replays of the outbox, oldest
// first and at most MAX_SENT_PER_PASS of them, and removes those the server
// has taken. What it will never send (no replay, larger than the server
// takes, refused by the server for good) is moved to the outbox's "refused"
// folder with one line, and so is said once. A server that cannot be
// reached ends the pass with one line on stderr; the rest waits for the
// next replay saved or the next start.
//
// The outbox is the game's own folder, but what lies there is not trusted:
// only regular files are read, opened without following a link, so that
// no link put there sends another file with the player's key.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/background.h"
#include "os/files.h"
#include "os/private_files.h"
#include "platform/platform.h"
#include "replay/replay_file.h"
#include "world/world.h"

namespace world {

namespace {

constexpr const char* REPLAY_EXTENSION = ".replay";
constexpr int BUSY_TRIES = 3;            // a busy server is waited for this often in one pass
constexpr int LONGEST_BUSY_WAIT_S = 60;  // and at most this long each time

struct SavedReplay {
    std::string name;
    std::string bytes;
};

struct Sender {
    std::mutex lock;
    std::condition_variable wake;
    std::string server;
    std::string outbox;
    bool started = false;  // start_sending() was called: replays go to the outbox at least
    bool running = false;  // the thread runs
    bool stopping = false;
    bool pass_due = false;
    bool tickets_due = false;  // a ticket was taken: the file drops it, and another is fetched
    std::vector<SavedReplay> queued;
    std::atomic<bool> cancel{false};
    std::thread thread;
};

// Never destroyed: the thread may outlive the statics at the program's end.
Sender& sender() {
    static Sender* one = new Sender;
    return *one;
}

void warn(const std::string& what) { std::fprintf(stderr, "Varnholt: world ranking: %s\n", what.c_str()); }

// Why `bytes` will never be taken by the server; "" when they may be. Only
// what reads as a replay is sent with the player's key.
std::string unsendable(const std::string& bytes) {
    if (bytes.size() > MAX_RUN_BYTES) return "larger than the server takes";
    ::Replay replay;
    const ReplayRead read = decode_replay(bytes.data(), bytes.size(), &replay);
    return read == ReplayRead::OK ? std::string() : replay_read_reason(read);
}

bool is_replay_name(const std::string& name) {
    const std::string ext = REPLAY_EXTENSION;
    return name.size() > ext.size() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name[0] != '.' && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

std::vector<std::string> waiting(const std::string& outbox) {
    std::vector<std::string> names;
    for (const std::string& name : files::list_folder(outbox))
        if (is_replay_name(name)) names.push_back(name);
    return names;
}

// Puts the replay in the outbox. False when it cannot be written.
bool file_in_outbox(const std::string& outbox, const SavedReplay& replay) {
    const std::string path = outbox + "/" + replay.name;
    return files::make_folder(files::folder_of(outbox)) && files::make_folder(outbox) &&
           files::replace_whole(path.c_str(), replay.bytes.data(), replay.bytes.size()) == 0;
}

// Waits `seconds` unless the game ends first. False when it ended.
bool wait_unless_stopped(int seconds) {
    if (!background::has_threads()) return false;  // the frame waits for no busy server
    Sender& s = sender();
    std::unique_lock<std::mutex> hold(s.lock);
    return !s.wake.wait_for(hold, std::chrono::seconds(seconds), [&s] { return s.stopping; });
}

// Sends one replay, waiting out a busy server a few times.
Sent send_patiently(const std::string& server, const std::string& key, const std::string& bytes) {
    Sent sent;
    for (int tries = 1;; ++tries) {
        sent = send_run(server, key, bytes, &sender().cancel);
        if (sent.outcome != Sent::Outcome::BUSY || tries == BUSY_TRIES) return sent;
        if (!wait_unless_stopped(std::clamp(sent.retry_after, 1, LONGEST_BUSY_WAIT_S))) return sent;
    }
}

enum class Fate { GONE, REFUSED, PASS_OVER };

// What became of one replay sent: taken by the server, refused for good
// (the server's reason in `refusal`), or kept with the pass over (the
// server cannot take anything now).
Fate send_one(const std::string& server, const std::string& key, const std::string& bytes, std::size_t waiting_count,
              std::string* refusal) {
    const Sent sent = send_patiently(server, key, bytes);
    if (sent.outcome == Sent::Outcome::TAKEN) return Fate::GONE;
    if (sent.outcome == Sent::Outcome::REFUSED) {
        *refusal = "the server refused it: " + sent.reason;
        return Fate::REFUSED;
    }
    // A sending cut short by the game's end is no failure.
    if (sent.outcome == Sent::Outcome::UNREACHABLE && sender().cancel.load()) return Fate::PASS_OVER;
    warn(sent.reason + "; " + std::to_string(waiting_count) + " replay" + (waiting_count == 1 ? "" : "s") +
         " wait in the outbox");
    return Fate::PASS_OVER;
}

// Moves the outbox's `name`, which will never be sent, to the refused
// folder, with one line saying `why`. One refused by the server that cannot
// be moved is removed (the server will never take it); anything else that
// cannot be moved is left there.
void set_aside(const std::string& outbox, const std::string& name, const std::string& why, bool by_the_server) {
    const std::string aside = outbox + "/" + REFUSED_FOLDER;
    const std::string path = outbox + "/" + name;
    const std::string shown_aside = platform::shown_path(aside + "/");
    std::string fate = "it is moved to " + shown_aside;
    if (!private_files::move_aside(path, aside, name)) {
        fate = "it cannot be moved to " + shown_aside + " and is left there";
        if (by_the_server && private_files::remove_waiting(path))
            fate = "it cannot be moved to " + shown_aside + " and is removed";
    }
    warn(shown(name) + " in the outbox: " + why + "; " + fate);
}

// Sends the outbox, then the replays that could not be put in it.
void send_pass(const std::string& server, const std::string& outbox, std::vector<SavedReplay>* unfiled) {
    std::vector<std::string> names = waiting(outbox);
    if (names.empty() && unfiled->empty()) return;
    // The key is made at the first submission, not before.
    std::string key;
    std::string problem;
    if (!player_key(player_key_path(), &key, &problem)) {
        warn(problem + "; nothing is sent");
        unfiled->clear();
        return;
    }
    int read = 0;
    for (std::size_t i = 0; i < names.size() && read < MAX_SENT_PER_PASS; ++i) {
        if (sender().cancel.load()) return;
        const std::string path = outbox + "/" + names[i];
        std::string bytes;
        const private_files::Waiting found = private_files::read_waiting(path, MAX_RUN_BYTES, &bytes);
        // A link, a folder, a FIFO: not a file the game wrote; left alone.
        if (found == private_files::Waiting::NOT_A_FILE) continue;
        ++read;
        if (found == private_files::Waiting::UNREADABLE) {
            warn(shown(names[i]) + " in the outbox cannot be read; it is left there");
            continue;
        }
        const std::string why =
            found == private_files::Waiting::TOO_LARGE ? "larger than the server takes" : unsendable(bytes);
        if (!why.empty()) {
            set_aside(outbox, names[i], why, false);
            continue;
        }
        std::string refusal;
        const Fate fate = send_one(server, key, bytes, names.size() - i + unfiled->size(), &refusal);
        if (fate == Fate::GONE) private_files::remove_waiting(path);
        if (fate == Fate::REFUSED) set_aside(outbox, names[i], refusal, true);
        if (fate == Fate::PASS_OVER) return;
    }
    while (!unfiled->empty() && !sender().cancel.load()) {
        const SavedReplay replay = unfiled->front();
        unfiled->erase(unfiled->begin());
        std::string why = unsendable(replay.bytes);
        if (why.empty() && send_one(server, key, replay.bytes, unfiled->size() + 1, &why) == Fate::PASS_OVER) return;
        if (!why.empty()) warn(shown(replay.name) + ": " + why + "; it is not sent");
    }
}

// Puts replays in the outbox; those it cannot take go to `unfiled`, to be
// sent once from there (unless the game ends).
void file_all(std::vector<SavedReplay>* replays, std::vector<SavedReplay>* unfiled, bool stop) {
    for (SavedReplay& replay : *replays) {
        if (file_in_outbox(sender().outbox, replay)) continue;
        warn(replay.name + " cannot be put in the outbox");
        if (!stop) unfiled->push_back(std::move(replay));
    }
}

// Without threads (the browser): one pass on the frame that asks for it,
// tickets first as on the thread, so that the next run finds one at hand.
void send_on_frame(std::vector<SavedReplay> replays) {
    std::vector<SavedReplay> unfiled;
    file_all(&replays, &unfiled, false);
    keep_tickets(sender().server, tickets_path(), &sender().cancel);
    send_pass(sender().server, sender().outbox, &unfiled);
}

void run_sender() {
    Sender& s = sender();
    std::vector<SavedReplay> unfiled;  // not in the outbox (it could not be written): sent once from here
    for (;;) {
        std::vector<SavedReplay> taken;
        bool pass = false;
        bool stop = false;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.wake.wait(hold, [&s] { return s.stopping || s.pass_due || s.tickets_due || !s.queued.empty(); });
            taken.swap(s.queued);
            pass = s.pass_due || !taken.empty();
            s.pass_due = false;
            s.tickets_due = false;
            stop = s.stopping;
        }
        file_all(&taken, &unfiled, stop);
        if (stop) return;
        // Tickets first: a run begun meanwhile finds one at hand.
        keep_tickets(s.server, tickets_path(), &s.cancel);
        if (pass) send_pass(s.server, s.outbox, &unfiled);
    }
}

}  // namespace

void start_sending(const std::string& server, const std::string& outbox) {
    stop_sending();
    Sender& s = sender();
    static std::once_flag stop_at_exit;
    // A program that ends without end() (a ranking it cannot read) still
    // stops the thread before the statics go.
    std::call_once(stop_at_exit, [] { std::atexit(stop_sending); });
    std::unique_lock<std::mutex> hold(s.lock);
    s.server = server;
    s.outbox = outbox;
    s.started = true;
    s.running = true;
    s.stopping = false;
    s.pass_due = true;  // the outbox goes at the start
    s.queued.clear();
    s.cancel = false;
    if (background::has_threads()) {
        s.thread = std::thread(run_sender);
        return;
    }
    hold.unlock();
    send_on_frame({});
}

void send_saved_replay(const std::string& name, const std::string& bytes, int score) {
    Sender& s = sender();
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.started) return;
    const bool sent = score > 0 && is_replay_name(name);  // a run that scored nothing stands on no board
    if (s.running && !background::has_threads()) {
        // Without threads the end of every run is when the tickets are
        // brought up to TICKETS_KEPT again, whatever the run scored.
        hold.unlock();
        send_on_frame(sent ? std::vector<SavedReplay>{SavedReplay{name, bytes}} : std::vector<SavedReplay>{});
        return;
    }
    if (!sent) return;
    if (s.running) {
        s.queued.push_back(SavedReplay{name, bytes});
        s.wake.notify_all();
        return;
    }
    const std::string outbox = s.outbox;
    hold.unlock();
    if (!file_in_outbox(outbox, SavedReplay{name, bytes})) warn(name + " cannot be put in the outbox");
}

void ticket_taken() {
    Sender& s = sender();
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.running) return;
    if (!background::has_threads()) {
        // The S key's frame fetches nothing: the ticket taken only leaves
        // the file, and the run's end fetches the next (send_saved_replay).
        hold.unlock();
        const std::atomic<bool> no_fetching{true};
        keep_tickets(s.server, tickets_path(), &no_fetching);
        return;
    }
    s.tickets_due = true;
    s.wake.notify_all();
}

void stop_sending() {
    Sender& s = sender();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.running) return;
        s.stopping = true;
        s.cancel = true;
    }
    s.wake.notify_all();
    if (s.thread.joinable()) s.thread.join();
    std::lock_guard<std::mutex> hold(s.lock);
    s.running = false;
}

}  // namespace world
