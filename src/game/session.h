// The game's session: the window and what lives as long as it does. The
// shell begins it at start-up and ends it when the frame loop is over; a
// ranking file that fails mid-run ends it early (run_tape.h).
#pragma once

// Opens the window (platform::init) and starts the world ranking's sender.
// 0, or -1 when the window could not be opened: then nothing else is done.
int begin_session();

// Waits for the last run's replay to reach the disk, writes the player's
// settings back, stops the sender (what it had queued waits in the outbox)
// and closes the window, in that order: a run's replay is in the outbox
// before the sender lets go of it.
void end_session();
