// Ranking files for tests: a fresh folder per test, whole-file reads and
// writes of raw bytes, and a player's rights for permission cases.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() / ("varnholt-test-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file written by the game: ten rows, best first, CR LF line ends.
inline std::string ten_rows_file() {
    return "ななしさん 500\r\nBOB 400\r\nCAROL 300\r\nDAVE 200\r\nEVE 100\r\n"
           "FRANK 90\r\nGRACE 80\r\nHEIDI 70\r\nIVAN 60\r\nJUDY 50\r\n";
}

// Runs `body` in a child process with a player's rights and returns its exit
// status (-1 when it did not exit). Root passes every permission check, so as
// root the child runs as nobody (65534) and everything under `folder` is
// given to nobody first; any other user runs it as itself.
inline int run_as_player(const std::filesystem::path& folder, const std::function<int()>& body) {
    constexpr uid_t NOBODY = 65534;
    bool root = ::geteuid() == 0;
    if (root) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (::lchown(entry.path().c_str(), NOBODY, NOBODY) != 0) return -1;
        if (::lchown(folder.c_str(), NOBODY, NOBODY) != 0) return -1;
    }
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(101);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline unsigned file_mode(const std::filesystem::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFFFFFu;
}
