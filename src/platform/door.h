// The door's playback state, shared by the door (door.cpp) and the replay
// files' side of the platform (replay.cpp). Game code never sees it.
#pragma once

#include <string>

namespace door {

enum class Playback { LIVE, WATCH, VERIFY };

void set_playback(Playback playback);
Playback playback();

// The mark shown in a corner while watching: "REPLAY" and the run's date.
void set_watch_mark(const std::string& text);

// Watching: true once the watcher pressed Esc or closed the window.
bool watcher_left();

}  // namespace door
