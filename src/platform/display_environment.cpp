// Whether the desktop backend has a window system to show its window on.
#include "platform/display_environment.h"

#include <cstdlib>

namespace korvane {

bool HasDisplay(const CEnvironmentLookup& lookup) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = lookup(name);
        if (value && *value) return true;
    }
    return false;
}

bool HasDisplay() {
    return HasDisplay([](const char* name) { return std::getenv(name); });
}

}  // namespace korvane
