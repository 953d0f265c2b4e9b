// Whole files on Windows: the ranking file's safe save (also the replays'
// and the settings'), and the replay folder's housekeeping. Every path is
// UTF-8 in the game and UTF-16 at Windows' wide-character calls, so a
// player folder with Japanese characters works.
//
// The new content is written to a file beside the real one, flushed to the
// disk (FlushFileBuffers), and put in the real file's place by ReplaceFileW,
// which keeps the old file's attributes and security, or by MoveFileExW
// with write-through where there is no old file or ReplaceFileW refuses: a
// crash or a full disk leaves the old file or the new one, whole. A
// read-only file is never replaced. Only a regular file is read or
// replaced. Where the folder does not let the file beside it be made, the
// file is written in place instead (a crash then can leave it partly
// written).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "os/files.h"
#include "os/wide_path.h"

namespace {

using wide_path::path_from_utf8;

// Notes the last Windows error as the failure. Returns false.
bool note_windows_failure() { return files::note_failure(wide_path::errno_of(GetLastError())); }

bool write_all(HANDLE file, const char* bytes, std::size_t length) {
    while (length > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        length -= written;
    }
    return true;
}

// Writes the whole content over the old file, cuts it to the new length and
// flushes it to the disk.
bool write_in_place(const std::wstring& target, const char* bytes, std::size_t length) {
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = write_all(file, bytes, length) && SetEndOfFile(file) && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return written;
}

// Writes the content to `temporary`, flushes it and puts it in `target`'s
// place. 0, or the Windows error of the step that failed, with nothing left
// behind.
DWORD write_beside(const std::wstring& target, const std::wstring& temporary, bool exists, const char* bytes,
                   std::size_t length) {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD failure = 0;
    if (!write_all(file, bytes, length) || !FlushFileBuffers(file)) failure = GetLastError();
    if (!CloseHandle(file) && failure == 0) failure = GetLastError();
    if (failure == 0) {
        const bool replaced =
            (exists && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                    nullptr, nullptr)) ||
            MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) failure = GetLastError();
    }
    if (failure != 0) DeleteFileW(temporary.c_str());
    return failure;
}

}  // namespace

namespace files {

std::FILE* open_file(const char* path, const char* mode) {
    const std::wstring wide = path_from_utf8(path);
    if (mode[0] != 'r') {
        std::FILE* file = _wfopen(wide.c_str(), wide_path::from_utf8(mode).c_str());
        if (file == nullptr) note_failure(errno);
        return file;
    }
    // Only a regular file on a disk is read: a pipe or a device in its
    // place is refused at once.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        note_failure(EISDIR);
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        note_windows_failure();
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        note_failure(0, "not a regular file");
        return nullptr;
    }
    const bool binary = std::string(mode).find('b') != std::string::npos;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | (binary ? _O_BINARY : _O_TEXT));
    if (fd < 0) {
        CloseHandle(handle);
        note_failure(errno);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (file == nullptr) {
        note_failure(errno);
        _close(fd);
    }
    return file;
}

int replace_whole(const char* path, const char* bytes, std::size_t length, Making making) {
    const std::wstring target = path_from_utf8(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && (GetLastError() != ERROR_FILE_NOT_FOUND || making == EXISTING_ONLY)) {
        note_windows_failure();
        return -1;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        note_failure(EACCES, "not a regular file");
        return -1;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        note_failure(EACCES, "the file is read-only");
        return -1;
    }
    // The file itself must open for writing, as it would for a plain write:
    // a file we may not write, or one another program holds, is refused.
    if (exists) {
        HANDLE old = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (old == INVALID_HANDLE_VALUE) return note_windows_failure(), -1;
        const bool disk = GetFileType(old) == FILE_TYPE_DISK;
        CloseHandle(old);
        if (!disk) return note_failure(EACCES, "not a regular file"), -1;
    }

    const DWORD error = write_beside(target, target + L".new", exists, bytes, length);
    if (error == 0) return 0;
    note_failure(wide_path::errno_of(error));
    // The folder refuses new files, but the file itself is writable: write
    // it in place rather than lose the new content. Any other failure (a
    // full disk) leaves the old file as it was.
    if (exists && error == ERROR_ACCESS_DENIED)
        return write_in_place(target, bytes, length) ? 0 : (note_windows_failure(), -1);
    return -1;
}

bool make_folder(const std::string& path) {
    const std::wstring wide = path_from_utf8(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path_from_utf8(folder + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0)
            names.push_back(wide_path::to_utf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool remove_file(const std::string& path) { return DeleteFileW(path_from_utf8(path).c_str()) != 0; }

}  // namespace files
