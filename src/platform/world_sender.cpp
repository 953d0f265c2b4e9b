// The world ranking's sender: saved replays go to the server on a thread of
// its own, through the outbox (see world.h).
//
// The frame's side only queues a replay under a lock held for a moment. The
// thread puts each queued replay in the outbox first, so that a game ended
// meanwhile loses nothing, then sends every replay of the outbox, oldest
// first, and removes those the server has taken (or refused for good). A
// server that cannot be reached ends the pass with one line on stderr; the
// rest waits for the next replay saved or the next start.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/world.h"

namespace world {

namespace {

constexpr const char* REPLAY_EXTENSION = ".replay";
constexpr int BUSY_TRIES = 3;            // a busy server is waited for this often in one pass
constexpr int LONGEST_BUSY_WAIT_S = 60;  // and at most this long each time

struct Replay {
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
    std::vector<Replay> queued;
    std::atomic<bool> cancel{false};
    std::thread thread;
};

// Never destroyed: the thread may outlive the statics at the program's end.
Sender& sender() {
    static Sender* one = new Sender;
    return *one;
}

void warn(const std::string& what) { std::fprintf(stderr, "Varnholt: world ranking: %s\n", what.c_str()); }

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
bool file_in_outbox(const std::string& outbox, const Replay& replay) {
    const std::string path = outbox + "/" + replay.name;
    return files::make_folder(files::folder_of(outbox)) && files::make_folder(outbox) &&
           files::replace_whole(path.c_str(), replay.bytes.data(), replay.bytes.size()) == 0;
}

// Waits `seconds` unless the game ends first. False when it ended.
bool wait_unless_stopped(int seconds) {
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

enum class Fate { GONE, KEPT, PASS_OVER };

// What became of one replay sent: gone from the outbox, kept there, or kept
// with the pass over (the server cannot take anything now).
Fate send_one(const std::string& server, const std::string& key, const std::string& name, const std::string& bytes,
              std::size_t waiting_count) {
    const Sent sent = send_patiently(server, key, bytes);
    if (sent.outcome == Sent::Outcome::TAKEN) return Fate::GONE;
    if (sent.outcome == Sent::Outcome::REFUSED) {
        warn("the server refused " + name + ": " + sent.reason);
        return Fate::GONE;
    }
    // A sending cut short by the game's end is no failure.
    if (sent.outcome == Sent::Outcome::UNREACHABLE && sender().cancel.load()) return Fate::PASS_OVER;
    warn(sent.reason + "; " + std::to_string(waiting_count) + " replay" + (waiting_count == 1 ? "" : "s") +
         " wait in the outbox");
    return Fate::PASS_OVER;
}

// Sends the outbox, then the replays that could not be put in it.
void send_pass(const std::string& server, const std::string& outbox, std::vector<Replay>* unfiled) {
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
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sender().cancel.load()) return;
        const std::string path = outbox + "/" + names[i];
        std::string bytes;
        if (files::read_whole(path.c_str(), &bytes, MAX_RUN_BYTES) != 0) {
            warn(names[i] + " in the outbox cannot be read or is larger than the server takes; it is left there");
            continue;
        }
        const Fate fate = send_one(server, key, names[i], bytes, names.size() - i + unfiled->size());
        if (fate == Fate::GONE) files::remove_file(path);
        if (fate == Fate::PASS_OVER) return;
    }
    while (!unfiled->empty() && !sender().cancel.load()) {
        const Replay replay = unfiled->front();
        unfiled->erase(unfiled->begin());
        if (send_one(server, key, replay.name, replay.bytes, unfiled->size() + 1) == Fate::PASS_OVER) return;
    }
}

void run_sender() {
    Sender& s = sender();
    std::vector<Replay> unfiled;  // not in the outbox (it could not be written): sent once from here
    for (;;) {
        std::vector<Replay> taken;
        bool pass = false;
        bool stop = false;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.wake.wait(hold, [&s] { return s.stopping || s.pass_due || !s.queued.empty(); });
            taken.swap(s.queued);
            pass = s.pass_due || !taken.empty();
            s.pass_due = false;
            stop = s.stopping;
        }
        for (Replay& replay : taken) {
            if (file_in_outbox(s.outbox, replay)) continue;
            warn(replay.name + " cannot be put in the outbox");
            if (!stop) unfiled.push_back(std::move(replay));
        }
        if (stop) return;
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
    std::lock_guard<std::mutex> hold(s.lock);
    s.server = server;
    s.outbox = outbox;
    s.started = true;
    s.running = true;
    s.stopping = false;
    s.pass_due = true;  // the outbox goes at the start
    s.queued.clear();
    s.cancel = false;
    s.thread = std::thread(run_sender);
}

void send_saved_replay(const std::string& name, const std::string& bytes, int score) {
    if (score <= 0 || !is_replay_name(name)) return;  // a run that scored nothing stands on no board
    Sender& s = sender();
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.started) return;
    if (s.running) {
        s.queued.push_back(Replay{name, bytes});
        s.wake.notify_all();
        return;
    }
    const std::string outbox = s.outbox;
    hold.unlock();
    if (!file_in_outbox(outbox, Replay{name, bytes})) warn(name + " cannot be put in the outbox");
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
    s.thread.join();
    std::lock_guard<std::mutex> hold(s.lock);
    s.running = false;
}

}  // namespace world
