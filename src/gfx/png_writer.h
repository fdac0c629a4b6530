// Writing a surface as a PNG file (screenshots).
#pragma once

#include <string>

#include "gfx/surface.h"

namespace korvane {

// Writes 8-bit RGBA for surfaces with alpha, RGB for opaque ones and grey
// for 8-bit ones. Returns true on failure (no pixels, file not writable).
bool WritePng(const std::string& path, const ISurface& surface);

}  // namespace korvane
