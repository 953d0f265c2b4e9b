// The graphics device on Linux: none without /dev/dri or an NVIDIA device,
// and the process's CPU time, to weigh a renderer by (see sdl_backend.h).
#include <time.h>
#include <unistd.h>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

bool no_graphics_device() { return ::access("/dev/dri", F_OK) != 0 && ::access("/dev/nvidia0", F_OK) != 0; }

double process_cpu_ms() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

}  // namespace sdl_backend
