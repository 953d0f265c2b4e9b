// The folder of replays beside the ranking: a finished run's replay written
// there, and the folder kept to a size (see replay_folder.h).
//
// Both happen on a thread of their own: packing a replay, syncing it to the
// disk and reading a folder of thousands of names take longer than a frame
// on a slow disk, and the frame that returns to the title must not wait for
// them. The runs' replays are written in the order the runs ended.
#include "replay/replay_folder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/background.h"
#include "os/files.h"
#include "platform/platform.h"

namespace {

std::atomic<SavedReplayListener> saved_listener{nullptr};

constexpr const char* REPLAY_FOLDER = "replays";
constexpr const char* REPLAY_EXTENSION = ".replay";
constexpr std::size_t DATE_DIGITS = 8, TIME_DIGITS = 6, MAX_SCORE_DIGITS = 10;

bool digits_at(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A name the game makes, "<YYYYmmdd>-<HHMMSS>-<score>.replay", and nothing
// else: the score in *score. A player's own "keep-me.replay" is no such name.
bool game_replay_name(const std::string& name, long* score) {
    const std::string ext = REPLAY_EXTENSION;
    const std::size_t score_at = DATE_DIGITS + 1 + TIME_DIGITS + 1;
    if (name.size() <= score_at + ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    if (!digits_at(name, 0, DATE_DIGITS) || name[DATE_DIGITS] != '-' ||
        !digits_at(name, DATE_DIGITS + 1, TIME_DIGITS) || name[score_at - 1] != '-')
        return false;
    const std::size_t score_digits = name.size() - ext.size() - score_at;
    if (score_digits > MAX_SCORE_DIGITS || !digits_at(name, score_at, score_digits)) return false;
    *score = std::stol(name.substr(score_at, score_digits));
    return true;
}

// A replay waiting to be written, with what the pruning after it keeps.
struct Job {
    Replay replay;
    std::string folder;
    std::vector<int> kept_scores;
};

// The writing thread and its queue. The thread starts with the first job;
// the program's end (end(), or exit() through this object's destruction)
// waits until every queued replay is written.
struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool writing = false;   // a job has been taken and is not done yet
    bool stopping = false;  // the program ends: the thread leaves once the queue is empty
    std::thread thread;

    ~Writer() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
    }
};

Writer writer;

void write_and_prune(const Job& job) {
    const std::string name = save_replay(job.replay, job.folder);
    keep_replays(job.folder, job.kept_scores.data(), static_cast<int>(job.kept_scores.size()), name);
}

void run_writer() {
    std::unique_lock<std::mutex> hold(writer.lock);
    for (;;) {
        writer.changed.wait(hold, [] { return !writer.jobs.empty() || writer.stopping; });
        if (writer.jobs.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(writer.jobs.front());
        writer.jobs.pop_front();
        writer.writing = true;
        hold.unlock();
        write_and_prune(job);
        hold.lock();
        writer.writing = false;
        writer.changed.notify_all();
    }
}

}  // namespace

std::string local_time(std::int64_t seconds, const char* format) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return "?";
    char text[32];
    if (std::strftime(text, sizeof text, format, &local) == 0) return "?";
    return text;
}

void keep_replays(const std::string& folder, const int* kept_scores, int kept_count, const std::string& just_written) {
    // The game's names sort by the date and time each run began.
    std::vector<std::pair<std::string, long>> runs;
    for (const std::string& name : files::list_folder(folder)) {
        long score = 0;
        if (name != just_written && game_replay_name(name, &score)) runs.emplace_back(name, score);
    }
    // The replay just written is the newest, whatever its name sorts as.
    const std::size_t kept_newest = just_written.empty() ? KEPT_NEWEST : KEPT_NEWEST - 1;
    if (runs.size() <= kept_newest) return;
    const std::size_t old = runs.size() - kept_newest;
    for (std::size_t i = 0; i < old; ++i) {
        const bool on_board =
            std::find(kept_scores, kept_scores + kept_count, runs[i].second) != kept_scores + kept_count;
        if (!on_board) files::remove_file(folder + "/" + runs[i].first);
    }
}

std::string replay_folder_of(const std::string& ranking_path) {
    return files::folder_of(files::folder_of(ranking_path)) + "/" + REPLAY_FOLDER;
}

std::string replay_file_name(std::int64_t date, int score) {
    return local_time(date, "%Y%m%d-%H%M%S") + "-" + std::to_string(score) + REPLAY_EXTENSION;
}

std::string save_replay(const Replay& replay, const std::string& folder) {
    const std::string bytes = encode_replay(replay);
    std::string name = replay_file_name(replay.date, replay.score);
    const std::string path = folder + "/" + name;
    // With a world ranking server set, a run that scored goes there too,
    // even when it could not be kept here.
    const SavedReplayListener listener = saved_listener.load();
    if (!bytes.empty() && listener != nullptr) listener(name, bytes, replay.score);
    if (bytes.empty() || !files::make_folder(folder) ||
        files::replace_whole(path.c_str(), bytes.data(), bytes.size()) != 0) {
        std::fprintf(stderr, "Varnholt: the replay could not be written to %s\n", platform::shown_path(path).c_str());
        return std::string();
    }
    return name;
}

void save_replay_later(Replay replay, const std::string& folder, const int* kept_scores, int kept_count) {
    Job job{std::move(replay), folder, std::vector<int>(kept_scores, kept_scores + std::max(kept_count, 0))};
    if (!background::has_threads()) return write_and_prune(job);
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.jobs.push_back(std::move(job));
        if (!writer.thread.joinable()) writer.thread = std::thread(run_writer);
    }
    writer.changed.notify_all();
}

void wait_for_replay_writes() {
    std::unique_lock<std::mutex> hold(writer.lock);
    writer.changed.wait(hold, [] { return writer.jobs.empty() && !writer.writing; });
}

void listen_to_saved_replays(SavedReplayListener listener) { saved_listener.store(listener); }

void platform::await_replay_writes() { wait_for_replay_writes(); }
