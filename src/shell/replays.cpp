// Replays watched and verified from the command line (see replays.h).
#include "shell/replays.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "shell/opened_replay.h"
#include "shell/verify.h"

namespace {

// When the file at `path` was last written, seconds since 1970 UTC (now when
// that cannot be read).
std::int64_t file_written_at(const char* path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (error) return now;
    const auto age =
        std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - written);
    return now - static_cast<std::int64_t>(age.count());
}

}  // namespace

int watch_replay(const char* path) {
    std::string start;
    const int opened = platform::open_replay(path, platform::REPLAY_WATCH, &start);
    if (opened != 0) return opened;
    platform::ReplayOutcome outcome{};
    std::string damaged;
    const int status = play_opened_replay(start, &outcome, &damaged);
    // play_opened_replay fills `damaged` for a start state that does not restore.
    // cppcheck-suppress knownConditionTrueFalse
    if (!damaged.empty())
        std::fprintf(stderr, "Varnholt: %s is %s\n", platform::shown_path(path).c_str(), damaged.c_str());
    if (status != 0) return status;
    const bool reproduced =
        outcome.departed == 0 && outcome.score == outcome.recorded_score && outcome.stages == outcome.recorded_stages;
    if (outcome.left == 0 && !reproduced) {
        std::fprintf(stderr, "Varnholt: the replay departed from the game at frame %d\n", outcome.departed_frame);
        return platform::EXIT_DEPARTED;
    }
    return 0;
}

int verify_replay(const char* path) {
    std::string bytes;
    if (platform::read_replay_file(path, &bytes) != 0) return platform::EXIT_NOT_A_REPLAY;
    VerifyLimits limits;
    limits.written_at = file_written_at(path);
    const Verdict verdict = verify_replay_bytes(bytes, limits);
    std::printf("%s: %s\n", platform::shown_path(path).c_str(), verdict.line().c_str());
    return verdict.exit_status();
}
