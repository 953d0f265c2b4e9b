// One tab at a time in the browser: the page's origin holds one lock of the
// Web Locks API while a game runs, and a second tab that cannot have it is
// refused as a second copy is on the desktop (see single_copy.h). The
// browser drops the lock when the tab closes or reloads, so a crashed tab
// leaves nothing behind. Where the page has no Web Locks (an address that
// is not a secure context), tabs ask each other over a BroadcastChannel.
// There are no signals in a browser: nothing asks the game to quit but the
// page itself (its Esc, its close).
#include <emscripten.h>

#include <string>

#include "os/single_copy.h"

namespace {

// clang-format off
EM_ASYNC_JS(int, take_tab_lock, (), {
    var name = "varnholt-game";
    if (typeof navigator !== "undefined" && navigator.locks) {
        return await new Promise(function(resolve) {
            navigator.locks.request(
                name, {ifAvailable : true}, function(lock) {
                    if (!lock) {
                        resolve(0);
                        return undefined;
                    }
                    resolve(1);
                    return new Promise(function(release) { Module.varnholtReleaseTab = release; });
                });
        });
    }
    if (typeof BroadcastChannel === "undefined") return 1;
    // Without Web Locks: whoever plays answers "here" to a "who" (within
    // 300 ms); a tab that hears no answer takes its turn.
    var channel = new BroadcastChannel(name);
    var answered = false;
    channel.onmessage = function(event) {
        if (event.data === "here") answered = true;
    };
    channel.postMessage("who");
    await new Promise(function(resolve) { setTimeout(resolve, 300); });
    if (answered) {
        channel.close();
        return 0;
    }
    channel.onmessage = function(event) {
        if (event.data === "who") channel.postMessage("here");
    };
    Module.varnholtReleaseTab = function() { channel.close(); };
    return 1;
});
// clang-format on

std::string instance_file;

}  // namespace

namespace single_copy {

bool take_lock() { return take_tab_lock() != 0; }

void release_lock() {
    EM_ASM({
        if (Module.varnholtReleaseTab) Module.varnholtReleaseTab();
        Module.varnholtReleaseTab = undefined;
    });
}

void install_quit_signals() {}

void restore_quit_signals() {}

bool quit_signalled() { return false; }

const std::string& instance_file_path() { return instance_file; }

void set_instance_file(const std::string& path) { instance_file = path; }

}  // namespace single_copy
