// Every run recorded, and replays watched and verified.
//
// A run begins with the S key on the tutorial and ends at the title again,
// or when the program ends during it. Its tape is kept at the platform door
// (platform.h); the game hands it the state the run starts from, a checksum
// of the state every few seconds and at the end, and what the run came to.
#pragma once

// The tutorial's S key, just before the run's first transition.
void start_run_tape();

// The end of every pass of the frame loop: the state's checksum when due.
void note_tape_frame();

// The title again, or the end of the program: ends the run's tape, if one
// runs (nothing otherwise).
void end_run_tape();

// `varnholt --replay FILE`: plays the run in the window as it was; live
// input does not steer it. Space pauses, Right or F plays at four times the
// speed, Esc leaves. Writes nothing. The exit status: 0 when played to its
// end or left, 1 when the replay departed from the game (or the window could
// not be opened), 2 when the file is not a replay.
int watch_replay(const char* path);

// `varnholt --verify FILE`: plays the run with no window and no sound as
// fast as the machine allows and prints one line: frames, score, stages
// and "ok" or the frame where it departed. The exit status: 0 when the run
// came to its recorded score and every state checksum matched, 1 otherwise,
// 2 when the file is not a replay.
int verify_replay(const char* path);
