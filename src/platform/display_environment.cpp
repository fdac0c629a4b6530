// Whether the desktop backend has a window system to show its window on.
#include "platform/display_environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvane {

// Judges from environment variables and device nodes whether a window can be shown and drawn with
// hardware. HasDisplay checks three variables through a replaceable lookup, and HasGraphicsDevice
// looks for driver nodes under a device folder.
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

bool HasGraphicsDevice(const std::string& devFolder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overloads make a missing folder or a denied access count as false instead of
    // throwing.
    if (fs::exists(fs::path(devFolder) / "nvidiactl", error)) return true;
    // A missing dri folder sets the error at construction, so the loop never runs.
    for (fs::directory_iterator entry(fs::path(devFolder) / "dri", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return false;
}

}  // namespace korvane
