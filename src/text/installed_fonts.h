// The font families installed on the system, as scripts list them.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Family names (UTF-8), each once, in byte order; only fixed-pitch
// families with `monospace`. Empty when the font configuration cannot be read.
std::vector<std::string> ListInstalledFontFamilies(bool monospace);

}  // namespace korvane
