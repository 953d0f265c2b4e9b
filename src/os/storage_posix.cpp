// Saved files on Linux: the safe replace has synced them to the disk
// already (see storage.h).
#include "os/storage.h"

namespace storage {

void file_saved() {}

}  // namespace storage
