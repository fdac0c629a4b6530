// Per-row blend routines chosen once per draw (no per-pixel dispatch).
#pragma once

#include <cstdint>

#include "gfx/blend.h"

namespace korvane {

// Blends `count` 32-bit pixels of `source` into `target`.
using FBlendRow = void (*)(uint8_t* target, const uint8_t* source, int count, int alpha, uint32_t colourKey);

// The routine for mode × source kind (1 or 2) × constant alpha below 255 ×
// target kind (1 or 2); null for 8-bit kinds and unknown modes.
FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind);

}  // namespace korvane
