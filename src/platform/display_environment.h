// Whether the desktop backend has a window system to show its window on.
#pragma once

#include <functional>
#include <string>

namespace korvane {

// Reads one environment variable: its value, or null when it is not set.
using CEnvironmentLookup = std::function<const char*(const char*)>;

// True when DISPLAY or WAYLAND_DISPLAY names a display, or SDL_VIDEODRIVER
// names a video driver (the caller's explicit choice, even an invisible
// one). Without any of them SDL falls back to a driver that shows nothing,
// and a game would run unseen. Empty values count as not set.
bool HasDisplay(const CEnvironmentLookup& lookup);

// The same on this process's environment.
bool HasDisplay();

// Whether the device folder `devFolder` ("/dev") shows a graphics device an
// OpenGL driver could draw with: a direct-rendering node (dri/renderD*,
// dri/card*) or the proprietary driver's control node (nvidiactl). Without
// one, OpenGL can only run on the CPU, so the window need not load it to
// find that out.
bool HasGraphicsDevice(const std::string& devFolder = "/dev");

}  // namespace korvane
