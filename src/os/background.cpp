// Threads for the work off the frame, on the desktop (see background.h);
// background_web.cpp takes this file's place in the browser.
#include "os/background.h"

namespace background {

bool has_threads() { return true; }

}  // namespace background
