// Ranking files for tests: the file the game writes, and a player's rights
// for permission cases. Folders and bytes come from test_files.h.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "test_files.h"

// A file written by the game: ten rows, best first, CR LF line ends.
inline std::string ten_rows_file() {
    return "ななしさん 500\r\nBOB 400\r\nCAROL 300\r\nDAVE 200\r\nEVE 100\r\n"
           "FRANK 90\r\nGRACE 80\r\nHEIDI 70\r\nIVAN 60\r\nJUDY 50\r\n";
}

// Runs `body` in a forked child process with a player's rights and returns its exit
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
        // The game's own exit(1) ends the child here, before the program's
        // objects are destroyed: the child has none of the parent's threads
        // (the replay writer), and destroying what one of them waited on
        // would wait for ever.
        ::on_exit(
            [](int status, void*) {
                std::fflush(nullptr);
                ::_exit(status);
            },
            nullptr);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
