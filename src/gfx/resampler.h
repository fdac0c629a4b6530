// Software preparation of a layer image: the transformed, clipped and masked copy.
#pragma once

#include <memory>

#include "base/rect.h"
#include "gfx/affine_2d.h"
#include "gfx/surface.h"

namespace korvane {

struct SResampleRequest {
    std::shared_ptr<ISurface> image;      // 32-bit; 8-bit images prepare nothing
    std::shared_ptr<const ISurface> mask; // 8-bit, the image's size, or null
    TRect<int> clip;                      // part of the image drawn; width 0 = whole image
    SAffine2D world;                      // source (clip-relative) to target coordinates
    int targetWidth = 0;
    int targetHeight = 0;
    // Optional: an earlier result's surface, overwritten and returned
    // instead of allocating when nothing else holds it (move it in) and its
    // size and kind match; otherwise it is left alone.
    std::shared_ptr<ISurface> reuse;
};

struct SPreparedImage {
    // What to draw at dest.left, dest.top: the image itself for a pure
    // translation without clip or mask, else a new surface.
    std::shared_ptr<ISurface> surface;
    TRect<int> dest;
    bool empty = true;  // nothing to draw
};

// Builds the prepared image. The destination rectangle is the integer
// bounding box (floor of each coordinate) of the four source corner pixel
// centres mapped through `world`; a resampled copy is clamped to the target.
//
// Sampling: each destination pixel centre (X + 0.5, Y + 0.5) is mapped back
// through the inverse transform; the position minus 0.5 is kept in 16.16
// fixed point, its start rounded once at the rectangle's top-left and
// stepped by the rounded 16.16 inverse coefficients. A linear part equal to
// identity copies the nearest pixel ((u + 0x8000) >> 16); anything else
// filters bilinearly with 8-bit fractions and weights
// ((256 − fx)(256 − fy) >> 8) + 1 etc., the sum shifted by 8 and capped at
// 255. Neighbours outside the clip rectangle are transparent (all bytes 0);
// opaque images read alpha 255. With a mask (sampled like the pixels) the
// result has alpha and each alpha becomes alpha × (mask + 1) >> 8.
SPreparedImage PrepareImage(const SResampleRequest& request);

// `surface` drawn as it is with its top-left corner at (x, y).
inline SPreparedImage PlacedImage(std::shared_ptr<ISurface> surface, int x, int y) {
    SPreparedImage image;
    image.dest = TRect<int>::FromSize(x, y, surface->GetWidth(), surface->GetHeight());
    image.surface = std::move(surface);
    image.empty = false;
    return image;
}

}  // namespace korvane
