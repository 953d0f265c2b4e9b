// Replays watched and verified. Every run is recorded as it is played
// (game/run_tape.h); these play a recorded one again.
#pragma once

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

// --submit: sends the replay at `path` to the world ranking's server named
// in the settings and prints its verdict on stdout: "accepted: world rank R
// of N" (status 0) or "refused: <reason>" (status 4). A file that cannot be
// read ends with status 2, no verdict (no server set, none that answers, no
// verdict in time) with status 5; each says one line on stderr.
int submit_replay_file(const char* path);
