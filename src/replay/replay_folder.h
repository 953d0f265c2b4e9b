// The folder of replays beside the ranking: how a replay is named, how a
// finished run's replay is written there, and which are kept.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_file.h"

constexpr int KEPT_NEWEST = 100;  // replays kept whatever their score

// `seconds` since 1970 as local time in strftime's `format`; "?" when it
// cannot be shown.
std::string local_time(std::int64_t seconds, const char* format);

// The replays folder: "replays" beside the folder that holds the ranking
// file at `ranking_path`.
std::string replay_folder_of(const std::string& ranking_path);

// "<YYYYmmdd>-<HHMMSS>-<score>.replay", the date in local time: the names
// sort by the time the runs began.
std::string replay_file_name(std::int64_t date, int score);

// Writes the replay into `folder` (made when missing) under its name, now;
// a replay that cannot be written costs one line on stderr. Its file name,
// or "" when it was not written.
std::string save_replay(const Replay& replay, const std::string& folder);

// Removes every replay the game named in `folder` (see replay_file_name) but
// the newest KEPT_NEWEST, counting `just_written` (never removed) as the
// newest, and those whose score is one of the `kept_count` scores of
// `kept_scores`. Any other file, a player's own "*.replay" too, stays.
void keep_replays(const std::string& folder, const int* kept_scores, int kept_count,
                  const std::string& just_written = std::string());

// Who hears of every replay saved from now on (its file name, its bytes, its
// score), also one that could not be kept on the disk; nobody by default.
// The world ranking's sender listens while it is started.
using SavedReplayListener = void (*)(const std::string& name, const std::string& bytes, int score);
void listen_to_saved_replays(SavedReplayListener listener);

// A finished run: save_replay() and then keep_replays(), on the replay
// folder's own thread, so that no frame waits for the disk. Returns at once.
void save_replay_later(Replay replay, const std::string& folder, const int* kept_scores, int kept_count);

// Returns once every replay handed to save_replay_later() is written and its
// folder pruned: the session's end waits here (platform::await_replay_writes),
// and so does exit().
void wait_for_replay_writes();
