// Clipping and row dispatch for drawing one surface onto another.
#include "gfx/blend.h"

#include <algorithm>
#include <cstring>

#include "gfx/blend_rows.h"

namespace korvane {

// Intersects the source's inclusive-edged rectangle with the target's 0..width-1 by 0..height-1
// area. For example, a 10x10 source at (-3, 5) on a 100x100 target gives right = min(6, 99) = 6,
// so destX 0, sourceX 3 and width 7.
SBlitClip ClipBlit(const TRect<int>& dest, int targetWidth, int targetHeight) {
    SBlitClip clip;
    // An empty rectangle or target returns the default clip, whose valid is false.
    if (dest.IsEmpty() || targetWidth <= 0 || targetHeight <= 0) {
        return clip;
    }
    // int64 so that a rectangle near the int range cannot overflow.
    const int64_t left = std::max<int64_t>(dest.left, 0);
    const int64_t top = std::max<int64_t>(dest.top, 0);
    const int64_t right = std::min<int64_t>(int64_t(dest.left) + dest.width - 1, targetWidth - 1);
    const int64_t bottom = std::min<int64_t>(int64_t(dest.top) + dest.height - 1, targetHeight - 1);
    // The rectangle lies wholly outside the target.
    if (right < left || bottom < top) {
        return clip;
    }
    clip.destX = int(left);
    clip.destY = int(top);
    // The source pixel that lands first on the target; it is nonzero only when dest begins at a
    // negative coordinate.
    clip.sourceX = int(left - dest.left);
    clip.sourceY = int(top - dest.top);
    clip.width = int(right - left + 1);
    clip.height = int(bottom - top + 1);
    clip.valid = true;
    return clip;
}

namespace {

SBlitClip ClipSurfaces(const ISurface& target, const ISurface& source, TPoint<int> at) {
    const auto dest = TRect<int>::FromSize(at.x, at.y, source.GetWidth(), source.GetHeight());
    return ClipBlit(dest, target.GetWidth(), target.GetHeight());
}

}  // namespace

bool BlendSurface(ISurface& target, const ISurface& source, TPoint<int> at, const SBlendOptions& options) {
    // Alpha 0 or below draws nothing, and values above 255 are clamped.
    if (options.alpha <= 0) {
        return true;
    }
    const int alpha = std::min(options.alpha, 255);
    const FBlendRow row =
        SelectBlendRow(options.mode, source.GetPixelBits(), alpha < 255, target.GetPixelBits());
    const SBlitClip clip = ClipSurfaces(target, source, at);
    if (!row || !clip.valid) {
        return true;
    }
    for (int y = 0; y < clip.height; ++y) {
        uint8_t* d = target.GetRow(clip.destY + y);
        const uint8_t* s = source.GetRow(clip.sourceY + y);
        // A missing row stops the draw with true, but rows already blended stay changed.
        if (!d || !s) {
            return true;
        }
        // Four bytes per pixel, because SelectBlendRow accepts only the 32-bit kinds.
        row(d + size_t(clip.destX) * 4, s + size_t(clip.sourceX) * 4, clip.width, alpha, options.colourKey);
    }
    return false;
}

bool CopySurface(ISurface& target, const ISurface& source, TPoint<int> at) {
    // Unlike BlendSurface, any pixel size works here, but both surfaces must match.
    if (source.GetBytesPerPixel() != target.GetBytesPerPixel()) {
        return true;
    }
    const SBlitClip clip = ClipSurfaces(target, source, at);
    if (!clip.valid) {
        return true;
    }
    const size_t bpp = size_t(source.GetBytesPerPixel());
    for (int y = 0; y < clip.height; ++y) {
        uint8_t* d = target.GetRow(clip.destY + y);
        const uint8_t* s = source.GetRow(clip.sourceY + y);
        if (!d || !s) {
            return true;
        }
        std::memcpy(d + clip.destX * bpp, s + clip.sourceX * bpp, clip.width * bpp);
    }
    return false;
}

}  // namespace korvane
