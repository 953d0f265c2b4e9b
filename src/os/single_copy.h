// One copy of the game at a time, and the quit signals: the process's side of
// running the game, one file per OS (single_copy_posix.cpp,
// single_copy_windows.cpp). The SDL backend takes the lock at init() and
// asks quit_signalled() in its event pump.
#pragma once

#include <string>

namespace single_copy {

// One copy of the game at a time: a lock in the runtime folder, and one on
// the folder that really holds the instance file (platform.h), so copies
// that share that file are kept apart whatever their environment. False
// only when another process holds either; a lock that cannot be made does
// not keep the game from running. The OS drops the locks when the process
// ends.
bool take_lock();
void release_lock();
// The instance file (the ranking), as the game named it through
// platform::set_instance_file.
void set_instance_file(const std::string& path);
const std::string& instance_file_path();
// SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the game to quit, as a closed
// window does (Windows: the console's Ctrl+C and close).
void install_quit_signals();
void restore_quit_signals();
bool quit_signalled();

}  // namespace single_copy
