// Files for tests, the one home of each: a fresh folder per test, whole-file
// reads and writes of raw bytes, a file's mode, and a game folder to run the
// game in. Shared by the game's tests and the SDL backend's.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// A folder of its own under the system's temporary folder, made by mkdtemp
// (so tests running side by side, in one process or many, never share one)
// and removed with everything in it at the end. A test whose process the
// game ends with exit() (a death test runs in a fresh copy of the program)
// never reaches the end of its folder: the folders still there when the
// process that made them exits are removed then.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "varnholt-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) return;
        path_ = name;
        left_at_exit().push_back({::getpid(), path_});
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        auto& left = left_at_exit();
        for (auto it = left.begin(); it != left.end(); ++it) {
            if (it->second != path_) continue;
            left.erase(it);
            break;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    // The live folders and the process that made each; never destroyed, and
    // emptied by the exit handler of the process that made them (a forked
    // child leaves its parent's alone).
    static std::vector<std::pair<pid_t, std::filesystem::path>>& left_at_exit() {
        static auto* left = [] {
            auto* folders = new std::vector<std::pair<pid_t, std::filesystem::path>>;
            std::atexit([] {
                std::error_code ignored;
                for (const auto& [maker, path] : left_at_exit())
                    if (maker == ::getpid()) std::filesystem::remove_all(path, ignored);
            });
            return folders;
        }();
        return *left;
    }

    std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making its folders first.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The whole file; "" when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of a file (07777), or 0xFFFFFFFF when it is missing.
inline unsigned file_mode(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFFFFFu;
}

// The game's working directory for one test: a fresh folder that holds
// "ranking/ranking.txt" (with `ranking` as its bytes; none when `ranking` is
// empty), where the game writes its "replays/" too. It is the working
// directory while this lives; the one before comes back at the end.
class GameFolder {
public:
    explicit GameFolder(const std::string& ranking = "") : previous_(std::filesystem::current_path()) {
        if (!ranking.empty()) write_bytes(ranking_file(), ranking);
        std::filesystem::current_path(folder_.path());
    }
    ~GameFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path ranking_file() const { return folder_.path() / "ranking" / "ranking.txt"; }

private:
    TempFolder folder_;
    std::filesystem::path previous_;
};
