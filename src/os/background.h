// Work the game does off the frame (decoding its sounds, writing a run's
// replay, sending replays to the world ranking): on the desktop each on a
// thread of its own; in the browser, whose page has no threads (they need
// cross-origin isolation), on the frame itself. One file per OS.
#pragma once

namespace background {

// True where such work may go to a thread of its own.
bool has_threads();

}  // namespace background
