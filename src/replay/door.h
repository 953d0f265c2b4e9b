// The door's playback state, shared by the door (door.cpp) and the replay
// files' side of the platform (replay.cpp). Game code never sees it.
#pragma once

#include <cstdint>
#include <string>

#include "replay/honest_clock.h"

namespace door {

enum class Playback { LIVE, WATCH, VERIFY };

void set_playback(Playback playback);
// The SDL backend asks it: only a game played live sends to the world ranking.
Playback playback();

// Watching (defined in watch.cpp): the mark shown in a corner, "REPLAY" and
// the run's date; and true once the watcher pressed Esc or closed the window.
void set_watch_mark(const std::string& text);
bool watcher_left();

// Playing: the check of the taped clock so far.
const honest_clock::Check& clock_check();
// Playing: how far the pointer moved so far, in pixels (|dx| + |dy| from
// one reading to the next).
std::int64_t pointer_travel();
// Playing: the frames from the clock's first reading to its last (the
// taped clock's milliseconds over them are clock_check().total).
std::int64_t clock_frames();

// The id of the ticket the last S key seeded its run from ("" when it was
// seeded from the system's entropy).
const std::string& run_ticket();

}  // namespace door
