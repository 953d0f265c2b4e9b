// The player's own files on POSIX systems (see private_files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/files.h"
#include "os/private_files.h"

namespace private_files {

namespace {

constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t PRIVATE_FILE = 0600;

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool present(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool make_private_folders(const std::string& folder) {
    for (std::string::size_type slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bytes go to a file of this process's own beside the real one, are
// synced, and are then linked to the real name: link() never replaces a
// file, so a key another copy made meanwhile is kept, and a crash leaves
// no half-written key behind.
Made make_private_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE);
    if (fd < 0) return Made::FAILED;
    // The umask may take more than the group's and others' bits away.
    bool written = ::fchmod(fd, PRIVATE_FILE) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    Made made = Made::FAILED;
    if (written && ::link(temporary.c_str(), path.c_str()) == 0) {
        made = Made::MADE;
    } else if (written && errno == EEXIST) {
        made = Made::EXISTS;
    } else if (written) {
        // A folder that takes no second name (the browser's storage has no
        // links at all): renamed when the name is free, as move_aside does.
        made = present(path)                                    ? Made::EXISTS
               : ::rename(temporary.c_str(), path.c_str()) == 0 ? Made::MADE
                                                                : Made::FAILED;
    }
    ::unlink(temporary.c_str());
    if (made == Made::MADE) {
        const int folder = ::open(files::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return made;
}

bool replace_private_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temporary.c_str());  // one a crash of this process id left
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE);
    if (fd < 0) return false;
    bool written = ::fchmod(fd, PRIVATE_FILE) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

Waiting read_waiting(const std::string& path, std::size_t limit, std::string* bytes) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return Waiting::NOT_A_FILE;
    // O_NOFOLLOW: a link put there since is not followed; O_NONBLOCK: nor
    // is a FIFO waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP || errno == ENOENT ? Waiting::NOT_A_FILE : Waiting::UNREADABLE;
    struct stat opened {};
    Waiting result = Waiting::READ;
    if (::fstat(fd, &opened) != 0) {
        result = Waiting::UNREADABLE;
    } else if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        result = Waiting::NOT_A_FILE;  // the name was given to something else meanwhile
    } else if (static_cast<unsigned long long>(opened.st_size) > limit) {
        result = Waiting::TOO_LARGE;
    }
    if (result == Waiting::READ) {
        // One byte past the limit tells a file that grew meanwhile.
        std::string read(limit + 1, '\0');
        std::size_t done = 0;
        while (done < read.size()) {
            const ssize_t n = ::read(fd, &read[done], read.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = Waiting::UNREADABLE;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (result == Waiting::READ && done > limit) result = Waiting::TOO_LARGE;
        read.resize(done);
        if (result == Waiting::READ) bytes->swap(read);
    }
    ::close(fd);
    return result;
}

bool move_aside(const std::string& path, const std::string& folder, const std::string& name) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    if (::mkdir(folder.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST) return false;
    for (int copy = 1; copy <= ASIDE_TRIES; ++copy) {
        const std::string target = aside_path(folder, name, copy);
        // linkat without AT_SYMLINK_FOLLOW moves the name itself and never
        // replaces a file; a folder that takes no second name gets the file
        // renamed when the name is free.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), 0) == 0) return ::unlink(path.c_str()) == 0;
        if (errno == EEXIST) continue;
        return !present(target) && ::rename(path.c_str(), target.c_str()) == 0;
    }
    return false;
}

bool remove_waiting(const std::string& path) {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && ::unlink(path.c_str()) == 0;
}

}  // namespace private_files
