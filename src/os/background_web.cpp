// No threads in the browser's page: the work off the frame runs on it (see
// background.h).
#include "os/background.h"

namespace background {

bool has_threads() { return false; }

}  // namespace background
