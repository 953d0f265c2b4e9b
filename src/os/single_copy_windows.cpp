// The process's side of the game on Windows: one copy of the game at
// a time, and Ctrl+C, Ctrl+Break and a closed console turned into a quit
// request the event pump sees.
//
// Two named mutexes keep copies apart, as the two locks do on Linux: one
// for the player's session, and one named after the folder that really
// holds the instance file (the ranking), whatever path led to it, so that
// copies that would share the ranking never run side by side. Windows drops
// a mutex when its process ends, so a crash leaves no stale lock.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "os/files.h"
#include "os/single_copy.h"
#include "os/wide_path.h"
#include "platform/platform.h"

namespace single_copy {

namespace {

const wchar_t* const SESSION_LOCK = L"Local\\Varnholt";
const wchar_t* const FOLDER_LOCK_PREFIX = L"Local\\Varnholt-ranking-";

HANDLE session_lock = nullptr;
HANDLE folder_lock = nullptr;
std::string instance_file;
volatile LONG quit_signal = 0;

BOOL WINAPI note_quit_signal(DWORD) {
    InterlockedExchange(&quit_signal, 1);
    return TRUE;
}

// The mutex `name`, taken by this process; nullptr when another process
// has it. A mutex that cannot be made at all keeps nobody from playing.
bool take_mutex(const std::wstring& name, HANDLE* held) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (mutex == nullptr) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    *held = mutex;
    return true;
}

// The folder that really holds `file` (links and short names resolved,
// letters folded), as a name for a mutex; empty when it does not exist.
std::wstring real_folder_of(const std::string& file) {
    const std::wstring folder = wide_path::path_from_utf8(files::folder_of(file));
    HANDLE handle = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    CloseHandle(handle);
    if (length == 0 || length >= path.size()) return std::wstring();
    path.resize(length);
    CharUpperBuffW(path.data(), length);
    return path;
}

// A mutex name may not hold "\" and is at most MAX_PATH long: the folder's
// path goes in as a 64-bit FNV-1a digest.
std::wstring digest(const std::wstring& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool take_folder_lock() {
    if (instance_file.empty()) return true;
    const std::wstring folder = real_folder_of(instance_file);
    if (folder.empty()) return true;  // no folder: the game finds no ranking and ends by itself
    return take_mutex(FOLDER_LOCK_PREFIX + digest(folder), &folder_lock);
}

}  // namespace

bool take_lock() {
    if (take_mutex(SESSION_LOCK, &session_lock) && take_folder_lock()) return true;
    release_lock();
    return false;
}

void release_lock() {
    for (HANDLE* held : {&session_lock, &folder_lock}) {
        if (*held != nullptr) {
            ReleaseMutex(*held);
            CloseHandle(*held);
        }
        *held = nullptr;
    }
}

void install_quit_signals() {
    quit_signal = 0;
    SetConsoleCtrlHandler(note_quit_signal, TRUE);
}

void restore_quit_signals() { SetConsoleCtrlHandler(note_quit_signal, FALSE); }

bool quit_signalled() { return InterlockedCompareExchange(&quit_signal, 0, 0) != 0; }

const std::string& instance_file_path() { return instance_file; }

void set_instance_file(const std::string& path) { instance_file = path; }

}  // namespace single_copy
