// File operations of the platform itself, untaped: the replay files are
// written and read with these. Game code reaches files through platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace files {

// std::fopen of a UTF-8 path (on Windows through the wide-character call).
std::FILE* open_file(const char* path, const char* mode);

// The safe replace of platform::replace_file. 0, or -1.
int replace_whole(const char* path, const char* bytes, std::size_t length);
// The read of platform::read_file: appends the file, or its first `limit` bytes.
bool read_into(const char* path, std::vector<char>& contents, std::size_t limit = SIZE_MAX);
// The whole file. 0, or -1 when it cannot be opened or read, or is longer
// than `limit` bytes.
int read_whole(const char* path, std::string* contents, std::size_t limit = SIZE_MAX);
// The folder part of `path` ("." when it has none).
std::string folder_of(const std::string& path);
// Makes the folder when it is missing. True when it exists afterwards.
bool make_folder(const std::string& path);
// Names of the plain files in `folder`, sorted; empty when it cannot be read.
std::vector<std::string> list_folder(const std::string& folder);
bool remove_file(const std::string& path);

}  // namespace files
