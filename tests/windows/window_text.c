/* A helper of the Windows tests, run under Wine beside the game:
 *   window_text.exe start PROGRAM [ARGUMENT]  starts PROGRAM as Explorer
 *       does (no console to attach to, no standard handles), waits for it
 *       and ends with its exit status
 *   window_text.exe read TITLE   prints the texts of the dialog whose title
 *       starts with TITLE (its static texts and buttons, one a line, UTF-8);
 *       status 1 while no such dialog shows
 *   window_text.exe press TITLE [ID]   presses the button ID (1 OK,
 *       2 Cancel, 4 Retry) of that dialog, or without ID its first button
 *   window_text.exe hold FILE   keeps FILE open (others may read it) until
 *       it is ended, as a program using it does
 * The X server cannot tell a dialog's text (Wine draws it), so the test asks
 * Windows' own window calls. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void print_utf8(const wchar_t* text) {
    char bytes[4096];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    if (length > 0) printf("%s\n", bytes);
}

static HWND find_dialog(const wchar_t* title) {
    HWND window = NULL;
    wchar_t text[512];
    while ((window = FindWindowExW(NULL, window, L"#32770", NULL)) != NULL)
        if (IsWindowVisible(window) && GetWindowTextW(window, text, 512) > 0 &&
            wcsncmp(text, title, wcslen(title)) == 0)
            return window;
    return NULL;
}

static BOOL CALLBACK print_child(HWND child, LPARAM unused) {
    wchar_t text[2048];
    (void)unused;
    if (GetWindowTextW(child, text, sizeof text / sizeof text[0]) > 0) print_utf8(text);
    return TRUE;
}

static BOOL CALLBACK find_button(HWND child, LPARAM found) {
    wchar_t name[32];
    if (GetClassNameW(child, name, 32) > 0 && _wcsicmp(name, L"Button") == 0) {
        *(HWND*)found = child;
        return FALSE;
    }
    return TRUE;
}

static int start(wchar_t* program, wchar_t* argument) {
    wchar_t line[4096];
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    DWORD status = 0;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    if (argument != NULL)
        swprintf(line, sizeof line / sizeof line[0], L"\"%ls\" \"%ls\"", program, argument);
    else
        swprintf(line, sizeof line / sizeof line[0], L"\"%ls\"", program);
    /* Explorer has no console: neither has this parent, nor the child. */
    FreeConsole();
    if (!CreateProcessW(program, line, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &startup, &process))
        return 200;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}

int wmain(int argc, wchar_t** argv) {
    HWND dialog;
    if (argc >= 3 && wcscmp(argv[1], L"start") == 0) return start(argv[2], argc > 3 ? argv[3] : NULL);
    if (argc == 3 && wcscmp(argv[1], L"hold") == 0) {
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE) return 1;
        printf("held\n");
        fflush(stdout);
        Sleep(INFINITE);
    }
    if (argc < 3) return 2;
    dialog = find_dialog(argv[2]);
    if (dialog == NULL) return 1;
    if (wcscmp(argv[1], L"read") == 0 && argc == 3) {
        EnumChildWindows(dialog, print_child, 0);
        return 0;
    }
    if (wcscmp(argv[1], L"press") == 0 && argc <= 4) {
        HWND button = NULL;
        if (argc == 4)
            button = GetDlgItem(dialog, _wtoi(argv[3]));
        else
            EnumChildWindows(dialog, find_button, (LPARAM)&button);
        if (button == NULL) return 1;
        SendMessageW(button, BM_CLICK, 0, 0);
        return 0;
    }
    return 2;
}
