// Where the game keeps its files, one implementation per OS (places_posix.cpp,
// places_windows.cpp). The game names its files relative to its working
// folder ("ranking/ranking.txt", "img/cur.png"); these say where that folder
// is and where the files outside it live.
#pragma once

#include <string>

namespace places {

// Moves to the folder that holds the player's ranking and replays, made at
// the first start with the shipped ranking copied in. Linux: nothing (the
// launcher, dist/varnholt.in, has done it). Windows: the exe's own folder
// for the portable game; %APPDATA%\Varnholt for the installed one (its
// program folder is read-only). False, with a line on stderr, when that
// folder cannot be made or entered.
bool enter_game_folder();

// The path of one of the game's own read-only files (pictures, sounds,
// fonts), given relative to the game's folder. Linux: the path as given
// (the launcher links them into the working folder). Windows: inside the
// exe's folder, where the installer and the zip put them.
std::string game_file(const char* relative);

// The settings file; "" when there is no place for it. Linux:
// $XDG_CONFIG_HOME/varnholt/settings.ini, or $HOME/.config/varnholt/settings.ini
// when XDG_CONFIG_HOME is unset, empty or not an absolute path (a relative
// base folder, HOME too, is no base folder). Windows: settings.ini in the folder of
// enter_game_folder.
std::string settings_file();

// The world ranking's player key; "" when there is no place for it. Linux:
// $XDG_DATA_HOME/varnholt/player.key, or $HOME/.local/share/varnholt/player.key
// when XDG_DATA_HOME is unset, empty or not an absolute path: the same rule
// as the settings', a relative HOME too being no base folder. Windows:
// player.key in the folder of enter_game_folder.
std::string player_key_file();

}  // namespace places
