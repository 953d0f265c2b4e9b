// Watching a replay: the watcher's own keys (Space pauses, Right or F plays
// at four times the speed, Esc leaves), the frames shown and the mark in the
// corner. The door (door.cpp) calls these only while watching; the game's
// own reads are answered by the tape meanwhile. Game code never sees it.
#pragma once

#include <string>

namespace watch {

// Pumps the window and reads the watcher's keys; stands still here while
// paused. Esc or a closed window leaves (door::watcher_left()).
void pump_window();

// Shows the frame just played, with the mark, and waits for the next one;
// at the fast speed only every fourth frame is shown (and waited for).
void show_frame();

// Shows the name the run typed standing in its field for a while, as the
// player saw it; closing the window meanwhile leaves.
void show_typed_name(int x, int y, const std::string& typed);

// Everything back to the start, the mark's font deleted: at end().
void reset();

}  // namespace watch
