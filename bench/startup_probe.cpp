// Start-up time of the real game: runs the program (in a game folder with the
// assets and the shipped ranking) a number of times with the probe preloaded,
// and prints the time from exec to the first presented frame, and to the
// moment the last of the eight sounds is decoded.
//   startup_probe GAME_PROGRAM PROBE_LIBRARY [runs, default 15]
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_folder.h"

namespace {

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a run that gave no figures ended: its status, how far its start got
// (the probe's progress file) and what the game printed.
void tell_failed_run(int run, int status, bool stopped, const std::string& out, const std::string& log) {
    std::string ended = "stopped after 30 s";
    if (!stopped && WIFEXITED(status)) ended = "ended with status " + std::to_string(WEXITSTATUS(status));
    if (!stopped && WIFSIGNALED(status)) ended = "ended by signal " + std::to_string(WTERMSIG(status));
    std::string progress = whole_file(out + ".progress");
    if (progress.empty()) progress = "the probe never ran\n";
    std::fprintf(stderr, "startup_probe: run %d gave no figures (%s); %sthe game printed: %s\n", run, ended.c_str(),
                 progress.c_str(), whole_file(log).c_str());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe GAME_PROGRAM PROBE_LIBRARY [runs]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
    char* program = realpath(argv[1], nullptr);
    char* probe = realpath(argv[2], nullptr);
    if (program == nullptr || probe == nullptr) {
        std::fprintf(stderr, "startup_probe: %s or %s not found\n", argv[1], argv[2]);
        return 2;
    }
    const std::string folder = enter_game_folder();
    const std::string out = folder + "/probe.txt";
    const std::string log = folder + "/game.log";
    std::vector<double> first_present, all_decoded;
    for (int run = 0; run < runs; ++run) {
        std::remove(out.c_str());
        std::remove((out + ".progress").c_str());
        pid_t child = fork();
        if (child == 0) {
            setenv("LD_PRELOAD", probe, 1);
            setenv("VARNHOLT_PROBE_OUT", out.c_str(), 1);
            setenv("VARNHOLT_PROBE_T0_NS", std::to_string(now_ns()).c_str(), 1);
            const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log_fd >= 0) dup2(log_fd, STDERR_FILENO);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        bool stopped = false;
        // A run that neither presents nor ends within 30 s is stopped.
        for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
            if (waited == 3000) {
                kill(child, SIGKILL);
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream result(out);
        double present = 0, decoded = 0;
        if (!(result >> present >> decoded)) {
            tell_failed_run(run + 1, status, stopped, out, log);
            return 1;
        }
        first_present.push_back(present);
        all_decoded.push_back(decoded);
    }
    const double present = median(first_present);
    std::printf(
        "start-up (%d runs): exec to first presented frame median %.1f ms (min %.1f, max %.1f; target < 300 ms: "
        "%s); to all eight sounds ready to play median %.1f ms (max %.1f; -1: not within 10 s)\n",
        runs, present, *std::min_element(first_present.begin(), first_present.end()),
        *std::max_element(first_present.begin(), first_present.end()), present < 300 ? "met" : "MISSED",
        median(all_decoded), *std::max_element(all_decoded.begin(), all_decoded.end()));
    return 0;
}
