// The world ranking's own files where the OSes differ: the player's key is
// made readable by the player alone. One implementation per OS, chosen by
// the build (world_files_posix.cpp here).
#pragma once

#include <string>

namespace world_files {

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

}  // namespace world_files
