/*
 * Gives the benchmark programs a disposable working directory, a headless SDL setup and readings
 * of their own CPU time and memory. The folder and SDL helpers act on the whole process through
 * its current directory and environment, so they must run before the game or SDL starts.
 */
#include "game_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string made_folder;  // removed at exit

// remove_all deletes the img and sound links themselves without following them, so the source tree
// survives. The error code keeps a failed removal from throwing during exit.
void remove_game_folder() {
    std::error_code ignored;
    if (!made_folder.empty()) std::filesystem::remove_all(made_folder, ignored);
}

}  // namespace

std::string enter_game_folder(const char* ranking_text) {
    char folder[] = "/tmp/varnholt-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a temp folder");
    const std::string source = VARNHOLT_SOURCE_DIR;
    const std::string path = folder;
    made_folder = path;
    // The handler is registered after made_folder was constructed, so it runs before that string
    // is destroyed.
    std::atexit(remove_game_folder);
    if (symlink((source + "/img").c_str(), (path + "/img").c_str()) != 0 ||
        symlink((source + "/sound").c_str(), (path + "/sound").c_str()) != 0 ||
        mkdir((path + "/ranking").c_str(), 0755) != 0)
        throw std::runtime_error("cannot fill the game folder");
    std::string ranking;
    if (ranking_text != nullptr) {
        ranking = ranking_text;
    } else {
        std::ifstream shipped(source + "/ranking/default-ranking.txt", std::ios::binary);
        std::stringstream bytes;
        bytes << shipped.rdbuf();
        ranking = bytes.str();
    }
    // The temporary stream closes at the end of this statement, so the ranking is on disk before
    // the game can read it.
    std::ofstream(path + "/ranking/ranking.txt", std::ios::binary) << ranking;
    if (chdir(folder) != 0) throw std::runtime_error("cannot enter the game folder");
    // The player's own settings (a full-screen window, a size) stay out of the figures.
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    return path;
}

bool take_flag(int* argc, char** argv, const char* flag) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], flag) != 0) continue;
        // Closes the gap, keeping the order: {prog, --smoke, 20} becomes {prog, 20}, and argc
        // drops from 3 to 2.
        for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
        --*argc;
        argv[*argc] = nullptr;
        return true;
    }
    return false;
}

void use_headless_sdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    // No VmHWM line could be read.
    return -1;
}
