// The program's own 20-byte constant that the index bytes of archive versions 3, 5, 7 and 9 are XORed with.
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

// Set at build time (the CMake cache variable KORVANE_PACK_INDEX_KEY, 40
// hexadecimal digits). Archives made for a build must be made with the same
// value; korvane-tool pack uses the value it was built with.
const std::array<uint8_t, 20>& PackIndexKey();

}  // namespace korvane
