// Destructive pixel filters on 32-bit surfaces (the "lyedit" tag's modes).
#pragma once

#include <cstdint>

#include "gfx/surface.h"

namespace korvane {

// Each filter rewrites every pixel of a 32-bit surface in place (B, G, R, A
// bytes) and returns true, changing nothing, for an 8-bit surface or one
// without pixels.

// B, G, R := 255 − value; alpha kept.
bool ApplyNegativeFilter(ISurface& surface);
// The grey level of one pixel: trunc(R × 0.298912 + G × 0.586611 +
// B × 0.114478) computed in single precision.
uint8_t GrayLevel(uint8_t red, uint8_t green, uint8_t blue);
// R = G = B = grey level; alpha kept.
bool ApplyGrayFilter(ISurface& surface);
// Grey level y, then R := y·240 >> 8, G := y·200 >> 8, B := y·145 >> 8.
bool ApplySepiaFilter(ISurface& surface);
// Adds the 0xAARRGGBB colour byte-wise, alpha included, saturating at 255.
bool ApplyAddFilter(ISurface& surface, uint32_t colour);
// B, G, R := value × the colour's channel >> 8; alpha kept.
bool ApplyMultiplyFilter(ISurface& surface, uint32_t colour);

}  // namespace korvane
