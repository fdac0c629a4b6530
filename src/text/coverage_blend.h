// Blending an 8-bit coverage bitmap (a rendered glyph) over a 32-bit surface.
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "gfx/surface.h"

namespace korvane {

// An 8-bit coverage bitmap: `pitch` (≥ width) bytes per row, top row first.
struct SCoverageBitmap {
    const uint8_t* rows = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// Places `bitmap` with its top-left at `at` on `target` (kind 1 or 2,
// B,G,R,A bytes) and mixes `colour` (0xRRGGBB) into each pixel by the coverage c:
// dst := dst + (src − dst) × c / 255, alpha included (src alpha 255), so
// full coverage writes the colour and zero leaves the pixel. Parts outside
// the target are clipped; an 8-bit target is left alone.
void BlendCoverage(ISurface& target, TPoint<int> at, const SCoverageBitmap& bitmap, uint32_t colour);

// Fills the inclusive rectangle `rect`, clipped to `target`, with
// the opaque colour 0xRRGGBB. Kinds 1 and 2 only.
void FillOpaque(ISurface& target, const TRect<int>& rect, uint32_t colour);

}  // namespace korvane
