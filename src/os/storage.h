// Where saved files outlive the program, one file per OS. On Linux the disk
// keeps what the safe replace synced (storage_posix.cpp: nothing to do). In
// the browser the saved folders live in memory and are copied to the
// browser's storage, IndexedDB, after each safe save (storage_web.cpp).
#pragma once

namespace storage {

// A safe replace (files::replace_whole) has just written a file whole.
void file_saved();

}  // namespace storage
