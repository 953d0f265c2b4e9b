// File operations of the platform itself, untaped: the replay files are
// written and read with these. Game code reaches files through platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace files {

// Why the last failed open, read or replace of this thread failed: the errno
// of the step that failed (0 when the reason is the game's own) and the
// reason in words, for the one line a failure says.
struct Failure {
    int error = 0;
    std::string text;
};
const Failure& last_failure();
// Notes a failure (errno `error`, and `text` or else the system's words for
// it) for last_failure(). Returns false, for `return note_failure(...)`.
bool note_failure(int error, const char* text = nullptr);

// std::fopen of a UTF-8 path (on Windows through the wide-character call).
// A read ("r" modes) opens only a regular file, and never waits on the open:
// a FIFO or a device in the file's place is refused at once. nullptr, with
// the reason noted, on failure.
std::FILE* open_file(const char* path, const char* mode);

// The safe replace of platform::replace_file. 0, or -1 with the reason noted.
// Only a regular file is replaced, and never one whose mode has no write bit
// (whoever runs the game: root too). EXISTING_ONLY: a missing file is not
// made (ENOENT); the replays, the settings and the outbox make theirs.
enum Making { MAY_MAKE, EXISTING_ONLY };
int replace_whole(const char* path, const char* bytes, std::size_t length, Making making = MAY_MAKE);
// The read of platform::read_file: appends the file, or its first `limit`
// bytes. false, with the reason noted, when it cannot be opened or read.
bool read_into(const char* path, std::vector<char>& contents, std::size_t limit = SIZE_MAX);
// The whole file. 0, or -1 when it cannot be opened or read (as read_into),
// or is longer than `limit` bytes.
int read_whole(const char* path, std::string* contents, std::size_t limit = SIZE_MAX);
// Everything an open stream holds, read from its start.
std::string whole_stream(std::FILE* file);
// The folder part of `path` ("." when it has none).
std::string folder_of(const std::string& path);
// Makes the folder when it is missing. True when it exists afterwards.
bool make_folder(const std::string& path);
// Names of the plain files in `folder`, sorted; empty when it cannot be read.
std::vector<std::string> list_folder(const std::string& folder);
bool remove_file(const std::string& path);

}  // namespace files
