// Whole files on a POSIX system: the ranking file's safe save (also the
// replays' and the settings'), and the replay folder's housekeeping.
//
// The new content is written to a file beside the real file (behind any
// symbolic link), given the old file's mode and owner, flushed and synced,
// renamed over it, and the folder is synced: a crash or a full disk leaves
// the old file or the new one, whole. The file itself must be writable, as
// for a plain write, and have a write bit in its mode: a read-only file is
// never replaced, not even by root. Only a regular file is read or
// replaced, and a read never waits on the open (a FIFO). Where the folder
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

#include "os/files.h"
#include "os/storage.h"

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

std::FILE* open_file(const char* path, const char* mode) {
    if (mode[0] != 'r') {
        std::FILE* file = std::fopen(path, mode);
        if (file == nullptr) note_failure(errno);
        return file;
    }
    // Without blocking: a FIFO or a device in the file's place would wait
    // for a writer for ever. Only a regular file is read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        note_failure(errno);
        return nullptr;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::FILE* file = regular && ::fcntl(fd, F_SETFL, 0) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (file != nullptr) return file;
    const int error = errno;
    ::close(fd);
    if (S_ISDIR(info.st_mode)) {
        note_failure(EISDIR);
    } else if (!regular && info.st_mode != 0) {
        note_failure(0, "not a regular file");
    } else {
        note_failure(error);
    }
    return nullptr;
}

int replace_whole(const char* path, const char* bytes, std::size_t length, Making making) {
    const std::string target = real_file(path);
    if (target.empty()) {
        note_failure(ELOOP);
        return -1;
    }

    // The file itself must open for writing, as it would for a plain write:
    // a file we may not write (or one on a read-only disk) is refused here.
    int old_fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat old {};
    const bool exists = old_fd >= 0;
    if (old_fd < 0 && (errno != ENOENT || making == EXISTING_ONLY)) {
        note_failure(errno);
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
        note_failure(EACCES, refusal);
        return -1;
    }

    const std::string temporary = target + ".new";
    const int error = write_beside(target, temporary, exists ? &old : nullptr, bytes, length);
    // The folder refuses new files, but the file itself is writable: write
    // it in place, as a plain write would, rather than lose the new content.
    // Any other failure (a full disk) leaves the old file as it was.
    const bool folder_refused = error == EACCES || error == EPERM;
    bool written = error == 0 || note_failure(error);
    if (!written && exists && folder_refused) written = write_in_place(old_fd, bytes, length) || note_failure(errno);
    if (exists && ::close(old_fd) != 0) written = note_failure(errno);
    if (written) storage::file_saved();
    return written ? 0 : -1;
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
