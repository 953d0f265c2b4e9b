// Saved files in the browser: after each safe save the saved folders (the
// ranking, the replays, the settings, the player's key; web/storage.js
// mounts them) are copied to IndexedDB, in the background. A save that
// comes while a copy runs is taken by one more copy after it (see storage.h).
#include <emscripten.h>

#include "os/storage.h"

namespace storage {

void file_saved() {
    EM_ASM({
        if (Module.varnholtStorage) Module.varnholtStorage.save();
    });
}

}  // namespace storage
