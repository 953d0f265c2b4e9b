// The player's own files on Windows (see private_files.h). The player's
// folders under %APPDATA% (or the portable game's folder) already carry the
// player's own access rights, which new files and folders inherit: nothing
// is widened, and the key is readable by the player alone as far as the
// folder it lies in is.
#include <windows.h>

#include <string>

#include "os/private_files.h"
#include "os/wide_path.h"

namespace private_files {

namespace {

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool present(const std::string& path) {
    return GetFileAttributesW(wide_path::path_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool make_private_folders(const std::string& folder) {
    const std::wstring wide = wide_path::path_from_utf8(folder);
    // Each part after the drive ("C:") or the start of a UNC name.
    for (std::wstring::size_type slash = wide.find(L'\\', 1);; slash = wide.find(L'\\', slash + 1)) {
        const std::wstring part = wide.substr(0, slash);
        if (!part.empty() && part.back() != L':' && part.back() != L'\\' && !is_folder(part))
            CreateDirectoryW(part.c_str(), nullptr);
        if (slash == std::wstring::npos) break;
    }
    return is_folder(wide);
}

// The bytes go to a file of this process's own beside the real one, are
// flushed, and are then moved to the real name without replacing: a key
// another copy made meanwhile is kept, and a crash leaves no half-written
// key behind.
Made make_private_file(const std::string& path, const std::string& bytes) {
    const std::wstring target = wide_path::path_from_utf8(path);
    const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Made::FAILED;
    DWORD written = 0;
    bool whole = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                   written == bytes.size());
    whole = whole && FlushFileBuffers(file);
    if (!CloseHandle(file)) whole = false;
    Made made = Made::FAILED;
    if (whole && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        made = Made::MADE;
    } else if (whole && (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)) {
        made = Made::EXISTS;
    }
    if (made != Made::MADE) DeleteFileW(temporary.c_str());
    return made;
}

// Written beside it and flushed, then moved over it: the file is the old
// one or the new one, never a part of either. The player's own profile
// folder keeps it from other users.
bool replace_private_file(const std::string& path, const std::string& bytes) {
    const std::wstring target = wide_path::path_from_utf8(path);
    const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool whole = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                   written == bytes.size());
    whole = whole && FlushFileBuffers(file);
    if (!CloseHandle(file)) whole = false;
    if (whole && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

namespace {

// A plain file: no folder, and no reparse point (a symbolic link, a
// junction, a mount point).
bool is_plain(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

Waiting read_waiting(const std::string& path, std::size_t limit, std::string* bytes) {
    const std::wstring wide = wide_path::path_from_utf8(path);
    if (!is_plain(GetFileAttributesW(wide.c_str()))) return Waiting::NOT_A_FILE;
    // FILE_FLAG_OPEN_REPARSE_POINT: a link put there since is opened itself,
    // never what it points to, and then refused below.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Waiting::NOT_A_FILE
                                                                              : Waiting::UNREADABLE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    Waiting result = Waiting::READ;
    if (!GetFileInformationByHandle(file, &info)) {
        result = Waiting::UNREADABLE;
    } else if (!is_plain(info.dwFileAttributes) || GetFileType(file) != FILE_TYPE_DISK) {
        result = Waiting::NOT_A_FILE;
    } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
        result = Waiting::TOO_LARGE;
    }
    if (result == Waiting::READ) {
        // One byte past the limit tells a file that grew meanwhile.
        std::string read(limit + 1, '\0');
        std::size_t done = 0;
        while (done < read.size()) {
            DWORD n = 0;
            if (!ReadFile(file, &read[done], static_cast<DWORD>(read.size() - done), &n, nullptr)) {
                result = Waiting::UNREADABLE;
                break;
            }
            if (n == 0) break;
            done += n;
        }
        if (result == Waiting::READ && done > limit) result = Waiting::TOO_LARGE;
        read.resize(done);
        if (result == Waiting::READ) bytes->swap(read);
    }
    CloseHandle(file);
    return result;
}

bool move_aside(const std::string& path, const std::string& folder, const std::string& name) {
    const std::wstring wide = wide_path::path_from_utf8(path);
    if (!is_plain(GetFileAttributesW(wide.c_str()))) return false;
    const std::wstring aside = wide_path::path_from_utf8(folder);
    if (!CreateDirectoryW(aside.c_str(), nullptr) && !is_folder(aside)) return false;
    for (int copy = 1; copy <= ASIDE_TRIES; ++copy) {
        const std::wstring target = wide_path::path_from_utf8(aside_path(folder, name, copy));
        // Without MOVEFILE_REPLACE_EXISTING no file is replaced.
        if (MoveFileExW(wide.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool remove_waiting(const std::string& path) {
    const std::wstring wide = wide_path::path_from_utf8(path);
    return is_plain(GetFileAttributesW(wide.c_str())) && DeleteFileW(wide.c_str());
}

}  // namespace private_files
