// The process's side of the game: one copy of the game at a time, and
// SIGINT, SIGTERM, SIGHUP and SIGQUIT turned into a quit request the event
// pump sees.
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
#include <iterator>
#include <string>

#include "os/files.h"
#include "os/single_copy.h"
#include "platform/platform.h"

namespace single_copy {

namespace {

int lock_fd = -1;         // the lock file in the runtime folder (or /tmp)
int folder_lock_fd = -1;  // the folder of the instance file
std::string instance_file;
// The signals that ask the game to end as a closed window does: Ctrl+C, a
// polite kill, a closed terminal (SIGHUP) and Ctrl+\ (SIGQUIT). Each ends
// the game with status 0, the run's replay and the settings written.
constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction old_actions[std::size(QUIT_SIGNALS)]{};
volatile std::sig_atomic_t quit_signal = 0;  // the signal that asked, 0 before any
// Seconds the game has to answer a quit signal (by its event pump), and then
// to end. A frame that never returns (an X server stopped under the game)
// would otherwise leave the signal unheard for as long as the server stands.
constexpr unsigned QUIT_ANSWER_S = 5;
constexpr unsigned QUIT_END_S = 60;
struct sigaction old_alarm_action {};
volatile std::sig_atomic_t quit_heard = 0;  // the event pump has seen the signal

void note_quit_signal(int number) {
    if (quit_signal != 0) return;
    quit_signal = number;
    ::alarm(QUIT_ANSWER_S);
}

// The game did not end in time: one line (write(2) only: this runs in a
// signal handler), then the quit signal's own default action ends it. The
// run's replay cannot be written from here: the frame that holds it stands.
void end_unanswered_quit(int) {
    const char line[] = "Varnholt: the game does not answer (its display stands still); it ends without its run\n";
    ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    const int number = quit_signal != 0 ? quit_signal : SIGTERM;
    ::signal(number, SIG_DFL);
    ::kill(::getpid(), number);
    ::_exit(128 + number);  // were the signal held back, the shell's number for it
}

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

bool take_lock() {
    if (take_runtime_lock() && take_folder_lock()) return true;
    release_lock();
    return false;
}

void release_lock() {
    if (lock_fd >= 0) ::close(lock_fd);
    if (folder_lock_fd >= 0) ::close(folder_lock_fd);
    lock_fd = -1;
    folder_lock_fd = -1;
}

void install_quit_signals() {
    quit_signal = 0;
    quit_heard = 0;
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : QUIT_SIGNALS) sigaddset(&action.sa_mask, number);
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) sigaction(QUIT_SIGNALS[i], &action, &old_actions[i]);
    struct sigaction alarm_action {};
    alarm_action.sa_handler = end_unanswered_quit;
    sigemptyset(&alarm_action.sa_mask);
    sigaction(SIGALRM, &alarm_action, &old_alarm_action);
}

void restore_quit_signals() {
    ::alarm(0);
    sigaction(SIGALRM, &old_alarm_action, nullptr);
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) sigaction(QUIT_SIGNALS[i], &old_actions[i], nullptr);
}

bool quit_signalled() {
    if (quit_signal == 0) return false;
    // Heard: the game ends now, in order, within a longer bound.
    if (quit_heard == 0) {
        quit_heard = 1;
        ::alarm(QUIT_END_S);
    }
    return true;
}

const std::string& instance_file_path() { return instance_file; }

void set_instance_file(const std::string& path) { instance_file = path; }

}  // namespace single_copy
