// The software rule transition: coverage of the new picture from a greyscale rule image.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

namespace korvane {

// Coverage (0..255) of the new picture at rule value `u` (0..255). The edge
// runs from lo = step − vague (fully new at or below) to hi = step + vague
// (fully old at or above); in between it falls linearly in 1/256 steps.
// Vague 0 gives a hard edge; a negative vague counts as 0.
uint8_t RuleCoverage(int u, int vague, int step);

// Fills the 8-bit `mask` with the coverage of each pixel of the 8-bit
// `rule`. Returns true (mask untouched) when either is not 8-bit or their
// sizes differ.
bool BuildRuleMask(ISurface& mask, const ISurface& rule, int vague, int step);

// Repeats the 8-bit `rule` over the 8-bit `target` from its top-left corner.
// Returns true (target untouched) when either is not 8-bit or has no pixels.
bool TileRule(ISurface& target, const ISurface& rule);

}  // namespace korvane
