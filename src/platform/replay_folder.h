// The folder of replays beside the ranking: how a replay is named, how a
// finished run's replay is written there, and which are kept.
#pragma once

#include <cstdint>
#include <string>

#include "platform/replay_file.h"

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

// Writes the replay into `folder` (made when missing) under its name; a
// replay that cannot be written costs one line on stderr.
void save_replay(const Replay& replay, const std::string& folder);

// Removes every replay of `folder` but the newest KEPT_NEWEST and those whose
// score is one of the `kept_count` scores of `kept_scores`. Other files stay.
void keep_replays(const std::string& folder, const int* kept_scores, int kept_count);
