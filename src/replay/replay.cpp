// A run's replay: taping it, handing it to the replay folder when the run
// ends, and playing a replay file back (the replay operations of platform.h).
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "os/files.h"
#include "platform/platform.h"
#include "replay/chance.h"
#include "replay/door.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/tape.h"

namespace {

// A replay file longer than this is refused unread.
constexpr std::size_t REPLAY_MAX_FILE_BYTES = REPLAY_MAX_PACKED_BYTES + 0x20000;

struct Run {
    Replay replay;       // recording: the header so far; playing: the file read
    std::string folder;  // recording: where the replay goes
    int score = 0;       // playing: what the run came to
    int stages = 0;
    std::string name;  // playing: the name the tape typed
};

Run run;

// The longest a run's packed part may grow before a frame ends: more than
// any one frame adds (a ranking file read whole, a typed name, the frame's
// questions), so a run stopped at the frame's end stays within the limit.
constexpr std::size_t FRAME_MARGIN_BYTES = std::size_t{64} * 1024;

// The replay's generator is part of every state checksum (format 2): a run
// that draws once more or once less departs at the next checksum.
std::uint32_t sealed(std::uint32_t checksum, const Replay& replay, const chance::Pcg32& generator) {
    if (replay.format_version <= REPLAY_FORMAT_TAPED_DRAWS) return checksum;
    constexpr std::uint32_t FNV_PRIME = 16777619u;
    for (const std::uint64_t word : {generator.state, generator.increment})
        for (int i = 0; i < 8; ++i) {
            checksum ^= static_cast<std::uint32_t>((word >> (8 * i)) & 0xFF);
            checksum *= FNV_PRIME;
        }
    return checksum;
}

void note_checksum(std::uint32_t checksum) { tape::checksum(sealed(checksum, run.replay, chance::game_generator())); }

// Recording: a run whose replay would pass the limit that every reader keeps
// stops being recorded here, with one line, and plays on untaped.
void stop_an_endless_recording() {
    if (!tape::recording()) return;
    const std::size_t packed = 4 + run.replay.start_state.size() + REPLAY_GENERATOR_BYTES + tape::length();
    if (packed + FRAME_MARGIN_BYTES <= REPLAY_MAX_PACKED_BYTES) return;
    tape::stop_recording();
    run = Run{};
    std::fprintf(stderr, "Varnholt: this run is longer than a replay holds (%u MB unpacked); it is not recorded\n",
                 static_cast<unsigned>(REPLAY_MAX_PACKED_BYTES >> 20));
}

}  // namespace

namespace platform {

void begin_run_tape(const std::string& start_state, const std::string& ranking, const char* ranking_path) {
    if (tape::mode() != tape::Mode::OFF) return;
    run = Run{};
    run.replay.date = static_cast<std::int64_t>(std::time(nullptr));
    run.replay.start_state = start_state;
    run.replay.ranking = ranking;
    run.replay.generator = chance::game_generator();  // as the S key seeded it
    run.replay.ticket = door::run_ticket();
    run.replay.format_version = run.replay.ticket.empty() ? REPLAY_FORMAT_UNTICKETED : REPLAY_FORMAT_TICKETED;
    run.folder = replay_folder_of(ranking_path);
    tape::start_recording();
}

int replay_playing() { return tape::playing() ? 1 : 0; }

int run_taped() { return tape::recording() || (tape::playing() && !tape::finished()) ? 1 : 0; }

int end_tape_frame() {
    stop_an_endless_recording();
    if (run_taped() == 0) return 0;
    tape::frame_end();
    return tape::frames() % CHECKSUM_FRAMES == 0 ? 1 : 0;
}

void note_state_checksum(std::uint32_t checksum) {
    if (run_taped() != 0) note_checksum(checksum);
}

void end_run_tape(std::uint32_t checksum, const RunSummary& summary, const int* kept_scores, int kept_count) {
    if (tape::recording()) {
        note_checksum(checksum);
        run.replay.frames = tape::frames();
        run.replay.score = summary.score;
        run.replay.stages = summary.stages;
        // The name only when this run asked for one.
        run.replay.name = summary.name != nullptr && tape::text_inputs() > 0 ? summary.name : "";
        run.replay.tape = tape::stop_recording();
        save_replay_later(std::move(run.replay), run.folder, kept_scores, kept_count);
        run = Run{};
        return;
    }
    if (!tape::playing() || tape::finished()) return;
    run.score = summary.score;
    run.stages = summary.stages;
    run.name = summary.name != nullptr && tape::text_inputs() > 0 ? summary.name : "";
    // The run must end here, with the recorded state, and the tape with it.
    if (!tape::departed()) note_checksum(checksum);
    if (!tape::departed() && !tape::exhausted()) tape::depart();
    tape::finish();
}

int open_replay_bytes(const std::string& bytes, int how, std::string* start_state, std::string* reason) {
    run = Run{};
    const ReplayRead read = decode_replay(bytes.data(), bytes.size(), &run.replay);
    if (read != ReplayRead::OK) {
        *reason = replay_read_reason(read);
        run = Run{};
        return EXIT_NOT_A_REPLAY;
    }
    *start_state = run.replay.start_state;
    door::set_playback(how == REPLAY_VERIFY ? door::Playback::VERIFY : door::Playback::WATCH);
    door::set_watch_mark("REPLAY " + local_time(run.replay.date, "%Y-%m-%d %H:%M"));
    return 0;
}

int read_replay_file(const char* path, std::string* bytes) {
    if (files::read_whole(path, bytes, REPLAY_MAX_FILE_BYTES) == 0) return 0;
    std::fprintf(stderr, "Varnholt: cannot read the replay %s\n", platform::shown_path(path).c_str());
    return EXIT_NOT_A_REPLAY;
}

int open_replay(const char* path, int how, std::string* start_state) {
    std::string bytes;
    if (read_replay_file(path, &bytes) != 0) return EXIT_NOT_A_REPLAY;
    std::string reason;
    const int opened = open_replay_bytes(bytes, how, start_state, &reason);
    if (opened != 0) std::fprintf(stderr, "Varnholt: %s is %s\n", platform::shown_path(path).c_str(), reason.c_str());
    return opened;
}

void begin_replay() {
    const bool draws_taped = run.replay.format_version <= REPLAY_FORMAT_TAPED_DRAWS;
    if (!draws_taped) chance::game_generator() = run.replay.generator;
    tape::start_playing(run.replay.tape, draws_taped);
}

ReplayOutcome replay_outcome() {
    ReplayOutcome outcome{};
    outcome.frames = static_cast<int>(tape::frames());
    outcome.departed = tape::departed() ? 1 : 0;
    outcome.departed_frame = static_cast<int>(tape::departed_frame());
    outcome.left = door::watcher_left() ? 1 : 0;
    outcome.score = run.score;
    outcome.stages = run.stages;
    outcome.name = run.name;
    const honest_clock::Check& clock = door::clock_check();
    outcome.clock_fault = clock.fault != nullptr ? clock.fault : "";
    outcome.clock_fault_frame = clock.fault_frame;
    outcome.shortest_lockout = clock.shortest;
    outcome.generator_increment = run.replay.generator.increment;
    outcome.format = run.replay.format_version;
    outcome.recorded_score = run.replay.score;
    outcome.recorded_stages = run.replay.stages;
    outcome.recorded_frames = static_cast<int>(run.replay.frames);
    outcome.recorded_name = run.replay.name;
    outcome.game_version = run.replay.game_version;
    outcome.date = run.replay.date;
    outcome.ranking = run.replay.ranking;
    outcome.pointer_travel = door::pointer_travel();
    outcome.clock_ms = door::clock_check().total;
    outcome.clock_frames = door::clock_frames();
    outcome.ticket = run.replay.ticket;
    return outcome;
}

}  // namespace platform
