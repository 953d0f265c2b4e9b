// Files for tests, the one home of each: a fresh folder per test, whole-file
// reads and writes of raw bytes, a file's mode, and a game folder to run the
// game in. Shared by the game's tests and the SDL backend's.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A folder of its own under the system's temporary folder, made by mkdtemp
// (so tests running side by side, in one process or many, never share one)
// and removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "varnholt-test-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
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
