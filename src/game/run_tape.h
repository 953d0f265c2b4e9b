// The run's tape, seen from the game: a run begins with the S key on the
// tutorial and ends at the title again, or when the program ends during it.
// Its tape is kept at the platform door (platform.h); the game hands it the
// state the run starts from, a checksum of the state every few seconds and at
// the end, and what the run came to.
#pragma once

// The tutorial's S key (through enter_run), just before the run's first
// transition. Does nothing while a replay plays: its tape is already running.
void start_run_tape();

// The end of every pass of the frame loop: the state's checksum when due.
void note_tape_frame();

// The title again, or the end of the program: ends the run's tape, if one
// runs (nothing otherwise).
void end_run_tape();

// The program ends before its time (the ranking file failed): the run's
// replay is written and the session ended (session.h), so the session's settings and
// every replay are on the disk before the caller exits. Playing a replay,
// its tape ends here as the run did, and the platform stays up: the caller
// returns rather than exits.
void end_session_early();
