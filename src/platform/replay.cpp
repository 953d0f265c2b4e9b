// A run's replay: taping it, saving it beside the ranking, and playing a
// replay file back (the replay operations of platform.h).
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/door.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/replay_file.h"
#include "platform/replay_folder.h"
#include "platform/tape.h"
#include "platform/world.h"

namespace {

constexpr const char* REPLAY_FOLDER = "replays";
constexpr const char* REPLAY_EXTENSION = ".replay";
// A replay file longer than this is refused unread.
constexpr std::size_t REPLAY_MAX_FILE_BYTES = REPLAY_MAX_PACKED_BYTES + 0x20000;

// One record serves both directions: recording fills `replay` bit by bit until it is saved,
// playing reads it back and notes beside it what the run came to.
struct Run {
    Replay replay;       // recording: the header so far; playing: the file read
    std::string folder;  // recording: where the replay goes
    int score = 0;       // playing: what the run came to
    int stages = 0;
};

// Reset by begin_run_tape and open_replay. end_run_tape empties it after a recording but leaves it
// after playback, because replay_outcome still reads it.
Run run;

// "20261216-081502" in local time, for file names; "2026-12-16 08:15" for the mark.
std::string local_time(std::int64_t seconds, const char* format) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return "?";
    // The longer of the two formats in use needs 16 characters and the zero byte. strftime returns
    // 0 for a text that does not fit, which gives "?".
    char text[32];
    if (std::strftime(text, sizeof text, format, &local) == 0) return "?";
    return text;
}

// The strict comparison of sizes keeps out a file named just ".replay".
bool is_replay_name(const std::string& name) {
    const std::string ext = REPLAY_EXTENSION;
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// The score in a replay's name ("<date>-<time>-<score>.replay"), or false.
bool score_in_name(const std::string& name, long* score) {
    const std::string::size_type dash = name.rfind('-');
    if (dash == std::string::npos) return false;
    // The name must already have passed is_replay_name, or the subtraction could wrap.
    // "20261216-081502-4200.replay" has 27 characters and its last dash at 15, so 27 - 15 - 1 - 7
    // = 4 digits are taken: "4200".
    const std::string digits = name.substr(dash + 1, name.size() - dash - 1 - std::string(REPLAY_EXTENSION).size());
    if (digits.empty() || digits.size() > 10) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    *score = std::stol(digits);
    return true;
}

}  // namespace

// Treats the front of the list as the oldest replays, so it relies on names arriving in ascending
// order, which the leading date makes the order of age.
void keep_replays(const std::string& folder, const int* kept_scores, int kept_count) {
    std::vector<std::string> names;
    for (const std::string& name : files::list_folder(folder))
        if (is_replay_name(name)) names.push_back(name);
    // Also keeps the unsigned subtraction below from wrapping when there are few replays.
    if (names.size() <= static_cast<std::size_t>(KEPT_NEWEST)) return;
    const std::size_t old = names.size() - KEPT_NEWEST;
    for (std::size_t i = 0; i < old; ++i) {
        long score = 0;
        bool on_board = false;
        if (score_in_name(names[i], &score))
            for (int k = 0; k < kept_count; ++k) on_board = on_board || kept_scores[k] == score;
        // An old replay whose name holds no readable score counts as off the board and is removed
        // too.
        if (!on_board) files::remove_file(folder + "/" + names[i]);
    }
}

// Goes up two levels, from the file to its folder and to that folder's parent: "a/b/c.txt" gives
// "a/replays".
std::string replay_folder_of(const std::string& ranking_path) {
    return files::folder_of(files::folder_of(ranking_path)) + "/" + REPLAY_FOLDER;
}

std::string replay_file_name(std::int64_t date, int score) {
    return local_time(date, "%Y%m%d-%H%M%S") + "-" + std::to_string(score) + REPLAY_EXTENSION;
}

namespace {

void save_replay(const Replay& replay, const std::string& folder) {
    const std::string bytes = encode_replay(replay);
    const std::string name = replay_file_name(replay.date, replay.score);
    const std::string path = folder + "/" + name;
    // The tests run in order: a replay that encodes to nothing creates no folder and writes no
    // file.
    if (bytes.empty() || !files::make_folder(folder) ||
        files::replace_whole(path.c_str(), bytes.data(), bytes.size()) != 0)
        std::fprintf(stderr, "Varnholt: the replay could not be written to %s\n", path.c_str());
    // With a world ranking server set, a run that scored goes there too.
    if (!bytes.empty()) world::send_saved_replay(name, bytes, replay.score);
}

}  // namespace

namespace platform {

void begin_run_tape(const std::string& start_state, const std::string& ranking, const char* ranking_path) {
    // While a replay plays, `run` holds the replay being played, and starting afresh here would
    // wipe it.
    if (tape::mode() != tape::Mode::OFF) return;
    run = Run{};
    run.replay.date = static_cast<std::int64_t>(std::time(nullptr));
    run.replay.start_state = start_state;
    run.replay.ranking = ranking;
    run.folder = replay_folder_of(ranking_path);
    tape::start_recording();
}

// Playback counts only until end_run_tape finishes the tape, so later frames and checksums are
// ignored.
int run_taped() { return tape::recording() || (tape::playing() && !tape::finished()) ? 1 : 0; }

int end_tape_frame() {
    if (run_taped() == 0) return 0;
    tape::frame_end();
    // The frame just ended is counted first, so a checksum falls due at frames 120, 240 and so on.
    return tape::frames() % CHECKSUM_FRAMES == 0 ? 1 : 0;
}

void note_state_checksum(std::uint32_t checksum) {
    if (run_taped() != 0) tape::checksum(checksum);
}

void end_run_tape(std::uint32_t checksum, const RunSummary& summary, const int* kept_scores, int kept_count) {
    if (tape::recording()) {
        // The last checksum has to go on before stop_recording hands over the tape.
        tape::checksum(checksum);
        run.replay.frames = tape::frames();
        run.replay.score = summary.score;
        run.replay.stages = summary.stages;
        // The name only when this run asked for one.
        run.replay.name = summary.name != nullptr && tape::text_inputs() > 0 ? summary.name : "";
        run.replay.tape = tape::stop_recording();
        save_replay(run.replay, run.folder);
        // Pruning follows saving, so the new replay is counted among the files.
        keep_replays(run.folder, kept_scores, kept_count);
        run = Run{};
        return;
    }
    if (!tape::playing() || tape::finished()) return;
    run.score = summary.score;
    run.stages = summary.stages;
    // The run must end here, with the recorded state, and the tape with it.
    if (!tape::departed()) tape::checksum(checksum);
    // Tape left over means the recorded run went on longer than this one, which is a departure
    // even when the checksum agreed.
    if (!tape::departed() && !tape::exhausted()) tape::depart();
    tape::finish();
}

int open_replay(const char* path, int how, std::string* start_state) {
    std::string bytes;
    if (files::read_whole(path, &bytes, REPLAY_MAX_FILE_BYTES) != 0) {
        std::fprintf(stderr, "Varnholt: cannot read the replay %s\n", path);
        return 2;
    }
    run = Run{};
    const ReplayRead read = decode_replay(bytes.data(), bytes.size(), &run.replay);
    if (read != ReplayRead::OK) {
        std::fprintf(stderr, "Varnholt: %s is %s\n", path, replay_read_reason(read));
        // Drops whatever decoding had filled in, so no half-read replay stays behind.
        run = Run{};
        return 2;
    }
    *start_state = run.replay.start_state;
    // Any `how` other than REPLAY_VERIFY is taken as watching.
    door::set_playback(how == REPLAY_VERIFY ? door::Playback::VERIFY : door::Playback::WATCH);
    door::set_watch_mark("REPLAY " + local_time(run.replay.date, "%Y-%m-%d %H:%M"));
    return 0;
}

// Needs a successful open_replay first, since the tape comes from `run`.
void begin_replay() { tape::start_playing(run.replay.tape); }

ReplayOutcome replay_outcome() {
    ReplayOutcome outcome{};
    outcome.frames = static_cast<int>(tape::frames());
    outcome.departed = tape::departed() ? 1 : 0;
    outcome.departed_frame = static_cast<int>(tape::departed_frame());
    outcome.left = door::watcher_left() ? 1 : 0;
    // Both stay 0 until end_run_tape has run in playback.
    outcome.score = run.score;
    outcome.stages = run.stages;
    outcome.recorded_score = run.replay.score;
    outcome.recorded_stages = run.replay.stages;
    return outcome;
}

}  // namespace platform
