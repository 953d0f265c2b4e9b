// UTF-8 to the UTF-16 of Windows' wide-character calls and back, for every
// place a path or a text meets Windows (wide_path_windows.cpp; Windows only).
#pragma once

#include <string>

namespace wide_path {

// The UTF-16 form of a UTF-8 text; "/" becomes "\" in paths. Bytes that are
// no UTF-8 become U+FFFD.
std::wstring from_utf8(const std::string& text);
std::wstring path_from_utf8(const std::string& path);
// The UTF-8 form of a UTF-16 text.
std::string to_utf8(const std::wstring& text);
// errno's value for a Windows error code (GetLastError), for files.h's
// failures: ENOENT, EACCES, EEXIST, ENOSPC, EISDIR, or EIO for the rest.
int errno_of(unsigned long error);

}  // namespace wide_path
