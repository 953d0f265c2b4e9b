// The process at start-up on Windows (see platform.h): the console, the
// arguments in UTF-8, and the game's folder.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/places.h"
#include "os/wide_path.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace {

// The arguments in UTF-8, kept for the whole run: main's argv points here.
std::vector<std::string> arguments;
std::vector<char*> argument_pointers;

bool has_handle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// What the game says on stderr when it has no console and no redirection
// (started from Explorer or the Start menu): kept in a file of its own,
// shown in a message box at a failure's end (platform::ending_with).
std::wstring kept_lines;

void keep_stderr() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t file[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"vhl", 0, file) == 0) return;
    // Started with no standard handles (from Explorer), stderr has no
    // descriptor (-2), and Wine's C library reopens no such stream: stderr
    // is given descriptor 2 on the file first, and then reopened as usual.
    if (_fileno(stderr) < 0) {
        const int descriptor = _wopen(file, _O_WRONLY | _O_BINARY);
        const bool given = descriptor >= 0 && _dup2(descriptor, 2) == 0;
        if (descriptor >= 0) _close(descriptor);
        if (given) stderr->_file = 2;
    }
    if (_wfreopen(file, L"w+b", stderr) == nullptr) {
        DeleteFileW(file);
        return;
    }
    kept_lines = file;
}

// A GUI program has no console of its own. Output that was redirected
// (a file, a pipe) is kept as it is; otherwise, when the game was started
// from a console, stdout and stderr go to that console, and with none at
// all stderr is kept for a message box.
void attach_console() {
    const bool out = has_handle(STD_OUTPUT_HANDLE);
    const bool err = has_handle(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!err) keep_stderr();
        return;
    }
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

// The folder the player started the game in, before it moved to its own:
// the files the player names are taken from there.
std::wstring start_folder;

std::wstring full_path(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    return full;
}

void note_start_folder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return;
    start_folder.assign(length, L'\0');
    start_folder.resize(GetCurrentDirectoryW(length, start_folder.data()));
}

void read_arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int i = 0; i < count; ++i) arguments.push_back(wide_path::to_utf8(wide[i]));
    LocalFree(wide);
    for (std::string& argument : arguments) argument_pointers.push_back(argument.data());
    argument_pointers.push_back(nullptr);
}

}  // namespace

namespace platform {

bool prepare_process(int* argc, char*** argv) {
    attach_console();
    read_arguments();
    note_start_folder();
    if (!arguments.empty()) {
        *argc = static_cast<int>(arguments.size());
        *argv = argument_pointers.data();
    }
    return places::enter_game_folder();
}

int ending_with(int status) {
    if (kept_lines.empty()) return status;
    std::fflush(stderr);
    const std::string said = files::whole_stream(stderr);
    std::fclose(stderr);
    DeleteFileW(kept_lines.c_str());
    kept_lines.clear();
    if (status != 0 && !said.empty()) device::show_failure(said.c_str());
    return status;
}

ExitStatusOs this_os() { return ExitStatusOs::WINDOWS; }

const char* settings_place_for_help() {
    return "settings.ini beside varnholt.exe (the portable game) or in %APPDATA%\\Varnholt (the installed game)";
}

char path_separator() { return '\\'; }

std::string shown_path(const std::string& path) {
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

const char* text_line_end() { return "\r\n"; }

std::string file_named_by_player(const char* path) {
    const std::wstring wide = wide_path::path_from_utf8(path);
    // A path that names its drive (C:\..., C:name, \\server\share\...)
    // stands as it is; one from the root of a drive (\...) is on the start
    // folder's drive; any other is taken from the start folder.
    std::wstring named = wide;
    if (!start_folder.empty() && !wide.empty()) {
        const bool names_drive = wide.size() >= 2 && wide[1] == L':';
        const bool unc = wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\';
        if (wide[0] == L'\\' && !unc)
            named = start_folder.substr(0, 2) + wide;
        else if (!names_drive && !unc)
            named = start_folder + L"\\" + wide;
    }
    return wide_path::to_utf8(full_path(named));
}

}  // namespace platform
