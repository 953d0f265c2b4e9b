// The process at start-up on Windows (see platform.h): the console, the
// arguments in UTF-8, and the game's folder.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/places.h"
#include "platform/platform.h"
#include "platform/wide_path.h"

namespace {

// The arguments in UTF-8, kept for the whole run: main's argv points here.
std::vector<std::string> arguments;
std::vector<char*> argument_pointers;

bool has_handle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A GUI program has no console of its own. Output that was redirected
// (a file, a pipe) is kept as it is; otherwise, when the game was started
// from a console, stdout and stderr go to that console.
void attach_console() {
    const bool out = has_handle(STD_OUTPUT_HANDLE);
    const bool err = has_handle(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

// The options whose argument is a file the player names from their own
// folder: made absolute before the game moves to its folder.
bool names_a_file(const std::string& option) { return option == "--replay" || option == "--verify"; }

std::string absolute(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide_path::to_utf8(path);
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    return wide_path::to_utf8(full);
}

void read_arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const bool file = i > 0 && names_a_file(arguments.back());
        arguments.push_back(file ? absolute(wide[i]) : wide_path::to_utf8(wide[i]));
    }
    LocalFree(wide);
    for (std::string& argument : arguments) argument_pointers.push_back(argument.data());
    argument_pointers.push_back(nullptr);
}

}  // namespace

namespace platform {

bool prepare_process(int* argc, char*** argv) {
    attach_console();
    read_arguments();
    if (!arguments.empty()) {
        *argc = static_cast<int>(arguments.size());
        *argv = argument_pointers.data();
    }
    return places::enter_game_folder();
}

}  // namespace platform
