// Where the game keeps its files on Windows (see places.h). The portable
// game (the zip) keeps everything beside the exe, as the game always did.
// The installed game has a read-only program folder, which the installer
// marks with INSTALLED_MARK; it keeps the player's files in
// %APPDATA%\Varnholt instead.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "os/places.h"
#include "os/wide_path.h"
#include "platform/platform.h"

namespace places {

namespace {

const char* const INSTALLED_MARK = "installed.txt";  // put beside the exe by the installer only
const char* const RANKING_FILE = "ranking/ranking.txt";
const char* const SHIPPED_RANKING = "ranking/default-ranking.txt";
const wchar_t* const APP_FOLDER = L"\\Varnholt";

std::string with_slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The folder of the running exe, in UTF-8 with "/".
const std::string& program_folder() {
    static const std::string folder = [] {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(path.size() * 2);
        }
        path.resize(path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/"));
        return with_slashes(wide_path::to_utf8(path));
    }();
    return folder;
}

bool exists(const std::string& path) {
    return GetFileAttributesW(wide_path::path_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool installed() { return exists(game_file(INSTALLED_MARK)); }

// %APPDATA%\Varnholt; "" when Windows does not name the roaming folder.
std::string player_folder() {
    PWSTR roaming = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming) == S_OK)
        folder = with_slashes(wide_path::to_utf8(std::wstring(roaming) + APP_FOLDER));
    CoTaskMemFree(roaming);
    return folder;
}

const std::string& data_folder() {
    static const std::string folder = installed() ? player_folder() : program_folder();
    return folder;
}

bool make_folder(const std::string& path) {
    const std::wstring wide = wide_path::path_from_utf8(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool enter_game_folder() {
    const std::string& folder = data_folder();
    if (folder.empty() || !make_folder(folder) || !make_folder(folder + "/ranking")) {
        std::fprintf(stderr, "Varnholt: the game's folder %s cannot be made\n",
                     folder.empty() ? "(%APPDATA%\\Varnholt)" : platform::shown_path(folder).c_str());
        return false;
    }
    // The first start: the shipped ranking becomes the player's. A ranking
    // that is already there is never touched.
    const std::wstring ranking = wide_path::path_from_utf8(folder + "/" + RANKING_FILE);
    if (CopyFileW(wide_path::path_from_utf8(game_file(SHIPPED_RANKING)).c_str(), ranking.c_str(), TRUE)) {
        const DWORD attributes = GetFileAttributesW(ranking.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW(ranking.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!SetCurrentDirectoryW(wide_path::path_from_utf8(folder).c_str())) {
        std::fprintf(stderr, "Varnholt: the game's folder %s cannot be entered\n",
                     platform::shown_path(folder).c_str());
        return false;
    }
    return true;
}

std::string game_file(const char* relative) {
    const std::string path = relative;
    const bool absolute = (!path.empty() && (path[0] == '/' || path[0] == '\\')) || path.find(':') == 1;
    return absolute ? path : program_folder() + "/" + path;
}

std::string settings_file() { return data_folder().empty() ? std::string() : data_folder() + "/settings.ini"; }

std::string player_key_file() { return data_folder().empty() ? std::string() : data_folder() + "/player.key"; }

}  // namespace places
