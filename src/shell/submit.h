// `varnholt --submit FILE`: one replay sent to the world ranking.
#pragma once

// --submit: sends the replay at `path` to the world ranking's server named
// in the settings and prints its verdict on stdout: "accepted: world rank R
// of N" (status 0) or "refused: <reason>" (status 4). A file that cannot be
// read ends with status 2, no verdict (no server set, none that answers, no
// verdict in time) with status 5; each says one line on stderr.
int submit_replay_file(const char* path);
