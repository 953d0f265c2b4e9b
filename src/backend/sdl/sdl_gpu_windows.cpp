// The graphics device on Windows: whether there is one cannot be told
// beforehand (a virtual machine's Basic Display offers Direct3D drawn by the
// CPU), so the renderer's cost of a frame tells it (see sdl_backend.h).
#include <windows.h>

#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

bool no_graphics_device() { return false; }

double process_cpu_ms() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    const auto ms = [](const FILETIME& time) {
        ULARGE_INTEGER value;
        value.LowPart = time.dwLowDateTime;
        value.HighPart = time.dwHighDateTime;
        return static_cast<double>(value.QuadPart) / 10000.0;  // 100 ns units
    };
    return ms(kernel) + ms(user);
}

}  // namespace sdl_backend
