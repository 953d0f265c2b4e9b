// Whole files, shared by both backends: reading one in (the ranking, the
// sounds, a replay), the ranking file's safe save (also the replays'), and
// the replay folder's housekeeping. The game's own reads and writes of the
// ranking go on the run's tape (tape.h); the sounds' and replays' do not.
//
// The new content is written to a file beside the real file (behind any
// symbolic link), given the old file's mode and owner, flushed and synced,
// renamed over it, and the folder is synced: a crash or a full disk leaves
// the old file or the new one, whole. The file itself must be writable, as
// for a plain write; a read-only file is never replaced. Where the folder
// does not let the file beside it be made, the file is written in place
// instead (a crash then can leave it partly written). The rename gives the
// path a new file: other hard links to the old one keep the old content.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/tape.h"

namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;  // as many symbolic links as the kernel follows in one path
constexpr mode_t NEW_FILE_MODE = 0666;  // a file that did not exist: as a plain write makes it (less the umask)

bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

using files::folder_of;

thread_local files::Failure last;

// Notes why an operation failed (errno `error`, or `text` of our own) and
// returns false, for the caller's one line.
bool failed(int error, const char* text = nullptr) {
    last.error = error;
    last.text = text != nullptr ? text : std::strerror(error);
    return false;
}

// The path of the file that `path` names once every symbolic link at its end
// is followed (a link to a link, a relative link), so that the new file is
// made and renamed beside the real one and the link stays a link. The path
// itself when it is no link or does not exist; empty after too many links.
std::string real_file(std::string path) {
    for (int followed = 0; followed < MAX_LINKS_FOLLOWED; ++followed) {
        struct stat link_status;
        if (::lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return path;
        std::string next(target, static_cast<std::size_t>(length));
        if (next.front() == '/') {
            path = next;
        } else {
            path = folder_of(path);
            path += '/';
            path += next;
        }
    }
    return std::string();
}

// Writes the whole content through `fd`, which holds the old file open for
// writing, and cuts it to the new length; then flushes it to the disk.
bool write_in_place(int fd, const char* bytes, std::size_t length) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!write_all(fd, bytes, length)) return false;
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return false;
    return ::fsync(fd) == 0;
}

void sync_folder(const std::string& file) {
    int folder = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Writes the content to `temporary` with the old file's mode and owner (when
// `old` is set) and renames it over `target`. 0, or the errno of the step
// that failed, with nothing left behind.
int write_beside(const std::string& target, const std::string& temporary, const struct stat* old, const char* bytes,
                 std::size_t length) {
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                    old != nullptr ? 0600 : NEW_FILE_MODE);
    if (fd < 0) return errno;
    int failure = 0;
    if (old != nullptr) {
        // Owner first: changing it may clear set-id bits that the mode then
        // restores. Another owner is kept only where the system permits it
        // (root); otherwise the file becomes the player's. The mode always.
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) { /* not permitted */
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0) failure = errno;
    }
    if (failure == 0 && !write_all(fd, bytes, length)) failure = errno;
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return failure;
    }
    sync_folder(target);
    return 0;
}

}  // namespace

namespace files {

const Failure& last_failure() { return last; }

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool read_into(const char* path, std::vector<char>& contents, std::size_t limit) {
    // Without blocking: a FIFO or a device in the file's place would wait
    // for a writer for ever. Only a regular file is read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISDIR(info.st_mode) ? failed(EISDIR)
               : info.st_mode != 0   ? failed(0, "not a regular file")
                                     : failed(error);
    }
    char block[65536];
    bool whole = true;
    while (limit > 0) {
        const ssize_t got = ::read(fd, block, std::min(sizeof block, limit));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) whole = failed(errno);
        if (got <= 0) break;
        contents.insert(contents.end(), block, block + got);
        limit -= static_cast<std::size_t>(got);
    }
    ::close(fd);
    return whole;
}

int replace_whole(const char* path, const char* bytes, std::size_t length) {
    const std::string target = real_file(path);
    if (target.empty()) {
        failed(ELOOP);
        return -1;
    }

    // The file itself must open for writing, as it would for a plain write:
    // a file we may not write (or one on a read-only disk) is refused here.
    int old_fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat old {};
    const bool exists = old_fd >= 0;
    if (old_fd < 0 && errno != ENOENT) {
        failed(errno);
        return -1;
    }
    const char* refusal = nullptr;
    if (exists && ::fstat(old_fd, &old) != 0) {
        refusal = std::strerror(errno);
    } else if (exists && !S_ISREG(old.st_mode)) {
        refusal = "not a regular file";  // a FIFO or a device is no ranking
    } else if (exists && (old.st_mode & 0222) == 0) {
        // Read-only by its mode, whoever runs the game: root may open it
        // for writing, but a file nobody may write is never replaced.
        refusal = "the file is read-only";
    }
    if (refusal != nullptr) {
        ::close(old_fd);
        failed(EACCES, refusal);
        return -1;
    }

    const std::string temporary = target + ".new";
    const int error = write_beside(target, temporary, exists ? &old : nullptr, bytes, length);
    // The folder refuses new files, but the file itself is writable: write
    // it in place, as a plain write would, rather than lose the new content.
    // Any other failure (a full disk) leaves the old file as it was.
    const bool folder_refused = error == EACCES || error == EPERM;
    bool written = error == 0;
    if (!written) failed(error);
    if (!written && exists && folder_refused) written = write_in_place(old_fd, bytes, length) || failed(errno);
    if (exists && ::close(old_fd) != 0) written = failed(errno);
    return written ? 0 : -1;
}

int read_whole(const char* path, std::string* contents, std::size_t limit) {
    std::vector<char> bytes;
    // One byte past the limit tells a file that is too long.
    const std::size_t asked = limit == SIZE_MAX ? limit : limit + 1;
    if (!read_into(path, bytes, asked)) return -1;
    if (bytes.size() > limit) {
        failed(EFBIG, ("larger than " + std::to_string(limit) + " bytes").c_str());
        return -1;
    }
    contents->assign(bytes.begin(), bytes.end());
    return 0;
}

bool make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat info {};
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    // readdir_r is deprecated in glibc; one thread reads this folder.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        std::string path = folder;
        path += '/';
        path += name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace files

namespace platform {

// A replay played back neither reads nor writes: it gets the recorded
// results. A recorded failure ends the game (status 1) where no replay is
// saved, so a replay that holds one was not made by the game: it departs.
bool read_file(const char* path, std::vector<char>& contents, std::size_t limit) {
    std::string read;
    if (!tape::playing()) {
        std::vector<char> bytes;
        const bool ok = files::read_into(path, bytes, limit);
        read.assign(bytes.begin(), bytes.end());
        if (tape::file_read(ok ? 0 : -1, &read) != 0) return false;
    } else if (tape::file_read(0, &read) != 0) {
        tape::depart();
    }
    contents.insert(contents.end(), read.begin(), read.end());
    return true;
}

int replace_file(const char* path, const char* bytes, std::size_t length) {
    if (!tape::playing()) return tape::number(tape::FILE_WRITE, files::replace_whole(path, bytes, length));
    if (tape::number(tape::FILE_WRITE, 0) != 0) tape::depart();
    return 0;
}

}  // namespace platform
