// Replays watched and verified from the command line. Every run is recorded
// as it is played (game/run_tape.h); these play a recorded one again.
#pragma once

// `varnholt --replay FILE`: plays the run in the window as it was; live
// input does not steer it. Space pauses, Right or F plays at four times the
// speed, Esc leaves. Writes nothing. The exit status (platform/exit_status.h):
// 0 when played to its end or left, 1 when the replay departed from the game,
// 2 when the file is not a replay, and -1 (255) when the window could not be
// opened, as the game's own start ends.
int watch_replay(const char* path);

// `varnholt --verify FILE`: plays the run with no window and no sound as
// fast as the machine allows and prints "FILE: " and the verdict's line
// (shell/verify.h). The exit status is the verdict's: 0 eligible, 4 played
// back but not eligible, 1 departed, 2 not a replay (or not readable).
// Writes no file.
int verify_replay(const char* path);
