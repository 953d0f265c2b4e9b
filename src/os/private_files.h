// The player's own files where the OSes differ: the settings' and the world
// ranking's folders and the player's key are made readable by the player
// alone, and the outbox's replays are read without following a link. One implementation per OS, chosen by the build
// (private_files_posix.cpp, private_files_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace private_files {

// Makes every missing folder on the way to `folder`, each readable by the
// player alone. True when the folder exists afterwards.
bool make_private_folders(const std::string& folder);

// True when something is there at `path`, even a link to nothing.
bool present(const std::string& path);

enum class Made { MADE, EXISTS, FAILED };
// Makes the file `path` holding `bytes`, readable and writable by the player
// alone, whole or not at all: never a part of it, and never over a file
// that is already there (EXISTS, and that file is left as it is).
Made make_private_file(const std::string& path, const std::string& bytes);

// Puts `bytes` at `path`, readable and writable by the player alone, whole
// or not at all, over the file there (the tickets' file). False when it
// cannot be written; the file there is then as it was.
bool replace_private_file(const std::string& path, const std::string& bytes);

// What is at one name of the outbox.
enum class Waiting {
    READ,        // a regular file, read whole
    NOT_A_FILE,  // a link (on Windows any reparse point), a folder, a FIFO, a device, or nothing
    TOO_LARGE,   // a regular file longer than the limit
    UNREADABLE,  // a regular file that cannot be opened or read
};
// Reads the outbox's entry `path` into `bytes` when it is a regular file of
// at most `limit` bytes. The entry is opened without following a link and
// without waiting on a FIFO, and what is opened must be the regular file
// the name held; anything else is NOT_A_FILE, neither opened for reading
// nor touched.
Waiting read_waiting(const std::string& path, std::size_t limit, std::string* bytes);

// Moves the regular file `path` into `folder` (made when missing) under its
// own name `name`, or with ".2" to ".9" added when that name is taken there;
// never over a file. False when `path` is no regular file or cannot be
// moved.
bool move_aside(const std::string& path, const std::string& folder, const std::string& name);

// Where move_aside tries to put `name` in `folder`, its `copy`th try (1 to
// ASIDE_TRIES): the name itself, then the name with ".2" to ".9" added.
constexpr int ASIDE_TRIES = 9;
inline std::string aside_path(const std::string& folder, const std::string& name, int copy) {
    std::string path = folder + "/";
    path += name;
    if (copy > 1) path += "." + std::to_string(copy);
    return path;
}

// Removes `path` when it is a regular file; a link is never removed (nor
// what it points to).
bool remove_waiting(const std::string& path);

}  // namespace private_files
