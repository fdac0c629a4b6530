// Drawing one prepared layer image into the renderer's current target.
#pragma once

#include "gfx/blend.h"
#include "gfx/graphics_renderer.h"
#include "gfx/resampler.h"

namespace korvane {

// Draws `image` (from PrepareImage) with the accumulated layer alpha
// (0.0..1.0, turned into floor(alpha × 255 + 0.5)) and the layer mode.
// Honours and resets the renderer's copy-first flag. Returns true when
// nothing was drawn (no image, 8-bit image, outside the target).
bool DrawLayerImage(IGraphicsRenderer& renderer, const SPreparedImage& image, double alpha, ELayerMode mode,
                    uint32_t colourKey);

}  // namespace korvane
