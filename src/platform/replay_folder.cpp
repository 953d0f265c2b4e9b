// The folder of replays beside the ranking: a finished run's replay written
// there, and the folder kept to a size (see replay_folder.h).
#include "platform/replay_folder.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/world.h"

namespace {

constexpr const char* REPLAY_FOLDER = "replays";
// score_in_name takes this many characters off the end of a name, so the names written and the
// names parsed must share the constant.
constexpr const char* REPLAY_EXTENSION = ".replay";

// The strict comparison of sizes refuses a file called just ".replay" and keeps the subtraction
// from wrapping.
bool is_replay_name(const std::string& name) {
    const std::string ext = REPLAY_EXTENSION;
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// The score in a replay's name ("<date>-<time>-<score>.replay"), or false.
bool score_in_name(const std::string& name, long* score) {
    const std::string::size_type dash = name.rfind('-');
    if (dash == std::string::npos) return false;
    // Expects a name that passed is_replay_name: the extension holds no dash, so the last dash
    // lies before it and the length cannot wrap. A name ending in "-5200.replay" yields "5200".
    const std::string digits = name.substr(dash + 1, name.size() - dash - 1 - std::string(REPLAY_EXTENSION).size());
    // Ten digits are enough for the largest int score, 2147483647; longer runs of digits are
    // refused before std::stol sees them.
    if (digits.empty() || digits.size() > 10) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    *score = std::stol(digits);
    return true;
}

}  // namespace

std::string local_time(std::int64_t seconds, const char* format) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return "?";
    // Room for 31 characters and the closing zero. The file name's format needs 15; a result that
    // does not fit makes strftime return 0, and its buffer must then not be used.
    char text[32];
    if (std::strftime(text, sizeof text, format, &local) == 0) return "?";
    return text;
}

// Counts on files::list_folder giving the names in ascending order, which for dated names is
// oldest first. With 103 replays, only the first three are looked at.
void keep_replays(const std::string& folder, const int* kept_scores, int kept_count) {
    std::vector<std::string> names;
    for (const std::string& name : files::list_folder(folder))
        if (is_replay_name(name)) names.push_back(name);
    if (names.size() <= static_cast<std::size_t>(KEPT_NEWEST)) return;
    const std::size_t old = names.size() - KEPT_NEWEST;
    for (std::size_t i = 0; i < old; ++i) {
        long score = 0;
        bool on_board = false;
        if (score_in_name(names[i], &score))
            for (int k = 0; k < kept_count; ++k) on_board = on_board || kept_scores[k] == score;
        // An old replay whose name gives no score cannot match the board, so it is removed too.
        if (!on_board) files::remove_file(folder + "/" + names[i]);
    }
}

std::string replay_folder_of(const std::string& ranking_path) {
    // The inner call gives the ranking file's folder, the outer one its parent:
    // "data/rank/top.txt" leads to "data/replays".
    return files::folder_of(files::folder_of(ranking_path)) + "/" + REPLAY_FOLDER;
}

std::string replay_file_name(std::int64_t date, int score) {
    return local_time(date, "%Y%m%d-%H%M%S") + "-" + std::to_string(score) + REPLAY_EXTENSION;
}

void save_replay(const Replay& replay, const std::string& folder) {
    const std::string bytes = encode_replay(replay);
    const std::string name = replay_file_name(replay.date, replay.score);
    const std::string path = folder + "/" + name;
    // The tests run in order and stop at the first failure, so an empty encoding creates no folder
    // and leaves an existing file untouched.
    if (bytes.empty() || !files::make_folder(folder) ||
        files::replace_whole(path.c_str(), bytes.data(), bytes.size()) != 0)
        std::fprintf(stderr, "Varnholt: the replay could not be written to %s\n", path.c_str());
    // With a world ranking server set, a run that scored goes there too.
    if (!bytes.empty()) world::send_saved_replay(name, bytes, replay.score);
}
