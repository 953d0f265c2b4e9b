// UTF-8 and UTF-16 on Windows (see wide_path.h).
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "os/wide_path.h"

namespace wide_path {

// The first call, with no buffer, returns how many UTF-16 units the text needs, and the second
// fills a string of that size. Both get the byte count, so no terminator is needed or counted and
// zeros inside the text are kept.
std::wstring from_utf8(const std::string& text) {
    // MultiByteToWideChar takes a length of 0 as an error, so an empty text must not reach it.
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::wstring path_from_utf8(const std::string& path) {
    std::wstring wide = from_utf8(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// Measures, then fills, as from_utf8 does the other way; an empty text again returns before the
// call that would refuse it.
std::string to_utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// Several Windows codes share one errno value: a file another process holds open or locked counts
// as EACCES, like a denied one.
int errno_of(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return EISDIR;
    default: return EIO;
    }
}

}  // namespace wide_path
