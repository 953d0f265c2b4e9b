// The process's side of the SDL backend: one copy of the game at a time, and
// SIGINT and SIGTERM turned into a quit request the event pump sees.
//
// Two locks keep copies apart. The one in the runtime folder stops a second
// copy of the same player; but that folder depends on the environment (set,
// missing, read-only), so the folder that really holds the instance file
// (the ranking) is locked too: copies that would share the ranking never run
// side by side, whatever their runtime folders, working folders or links.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace sdl_backend {

namespace {

int lock_fd = -1;         // the lock file in the runtime folder (or /tmp)
int folder_lock_fd = -1;  // the folder of the instance file
std::string instance_file;
struct sigaction old_sigint {};
struct sigaction old_sigterm {};
volatile std::sig_atomic_t quit_signal = 0;

void note_quit_signal(int) { quit_signal = 1; }

std::string lock_path_in_runtime_dir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir != nullptr && dir[0] != '\0' ? std::string(dir) + "/varnholt.lock" : std::string();
}

std::string lock_path_in_tmp() { return "/tmp/varnholt-" + std::to_string(::getuid()) + ".lock"; }

// The folder that really holds `file`, behind every symbolic link of the
// file and of its folders; the folder as named when the file is missing;
// empty when neither exists.
std::string real_folder_of(const std::string& file) {
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved) != nullptr) return files::folder_of(resolved);
    return ::realpath(files::folder_of(file).c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// An exclusive lock on an open file or folder, which the OS drops when the
// process ends, so a crash leaves no stale lock. -1 when another process
// holds it (`fd` is then closed).
int lock_or_close(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

// False when another copy holds the runtime folder's lock.
bool take_runtime_lock() {
    for (const std::string& path : {lock_path_in_runtime_dir(), lock_path_in_tmp()}) {
        if (path.empty()) continue;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        lock_fd = lock_or_close(fd);
        return lock_fd >= 0;
    }
    return true;
}

// False when another copy holds the instance file's folder.
bool take_folder_lock() {
    if (instance_file.empty()) return true;
    const std::string folder = real_folder_of(instance_file);
    if (folder.empty()) return true;  // no folder: the game finds no ranking and ends by itself
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    folder_lock_fd = lock_or_close(fd);
    return folder_lock_fd >= 0;
}

}  // namespace

bool take_instance_lock() {
    if (take_runtime_lock() && take_folder_lock()) return true;
    release_instance_lock();
    return false;
}

void release_instance_lock() {
    if (lock_fd >= 0) ::close(lock_fd);
    if (folder_lock_fd >= 0) ::close(folder_lock_fd);
    lock_fd = -1;
    folder_lock_fd = -1;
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

const std::string& instance_file_path() { return instance_file; }

}  // namespace sdl_backend

namespace platform {

void set_instance_file(const char* path) { sdl_backend::instance_file = path != nullptr ? path : ""; }

}  // namespace platform
