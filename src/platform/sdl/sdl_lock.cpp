// The process's side of the SDL backend: one copy of the game at a time, and
// SIGINT and SIGTERM turned into a quit request the event pump sees.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

int lock_fd = -1;
struct sigaction old_sigint {};
struct sigaction old_sigterm {};
volatile std::sig_atomic_t quit_signal = 0;

void note_quit_signal(int) { quit_signal = 1; }

std::string lock_path_in_runtime_dir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir != nullptr && dir[0] != '\0' ? std::string(dir) + "/varnholt.lock" : std::string();
}

std::string lock_path_in_tmp() { return "/tmp/varnholt-" + std::to_string(::getuid()) + ".lock"; }

}  // namespace

// An exclusive lock on a file, which the OS drops when the process ends, so
// a crash leaves no stale lock.
bool take_instance_lock() {
    for (const std::string& path : {lock_path_in_runtime_dir(), lock_path_in_tmp()}) {
        if (path.empty()) continue;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        lock_fd = fd;
        return true;
    }
    return true;
}

void release_instance_lock() {
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
}

void install_quit_signals() {
    quit_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_sigint);
    sigaction(SIGTERM, &action, &old_sigterm);
}

void restore_quit_signals() {
    sigaction(SIGINT, &old_sigint, nullptr);
    sigaction(SIGTERM, &old_sigterm, nullptr);
}

bool quit_signalled() { return quit_signal != 0; }

}  // namespace sdl_backend
