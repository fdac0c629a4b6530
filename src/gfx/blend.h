// Drawing one surface onto another with the software layer modes.
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "gfx/surface.h"

namespace korvane {

enum class ELayerMode : int { Normal = 0, Add = 1, Multiply = 2, ColourKey = 3, Screen = 4 };

struct SBlendOptions {
    ELayerMode mode = ELayerMode::Normal;
    int alpha = 255;          // constant alpha 0..255; below 255 selects the faded routines
    uint32_t colourKey = 0;   // 0x??RRGGBB; only RGB is compared (mode 3)
};

// Result of intersecting a source placed at (destX, destY) with the target.
struct SBlitClip {
    int sourceX = 0;
    int sourceY = 0;
    int destX = 0;
    int destY = 0;
    int width = 0;
    int height = 0;
    bool valid = false;
};

// `dest` is the source's rectangle in target coordinates (inclusive edges).
SBlitClip ClipBlit(const TRect<int>& dest, int targetWidth, int targetHeight);

// Draws `source` with its top-left pixel at `at`. 8-bit sources and targets,
// invalid modes and an empty intersection draw nothing. Returns true when
// nothing was drawn.
bool BlendSurface(ISurface& target, const ISurface& source, TPoint<int> at, const SBlendOptions& options);

// Copies the source rows unchanged (all four bytes) into the target, for the
// copy-first draw. Same clipping; returns true when nothing was copied.
bool CopySurface(ISurface& target, const ISurface& source, TPoint<int> at);

}  // namespace korvane
