// Coverage blending and opaque fills on 32-bit surfaces.
#include "text/coverage_blend.h"

#include <algorithm>

namespace korvane {
namespace {

// The two kinds written here at 4 bytes per pixel.
bool Is32Bit(const ISurface& surface) {
    return surface.GetPixelBits() == ISurface::kPixelBits32Alpha ||
           surface.GetPixelBits() == ISurface::kPixelBits32Opaque;
}

// (a × b + 127) / 255 without a division, exact for 0..255 operands.
int MulDiv255(int a, int b) {
    // Example: 255 × 255 gives t = 65153, and (65153 + 254) >> 8 = 255; 128 × 255 gives 128.
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

uint8_t Mix(uint8_t dst, int src, int coverage) {
    // The difference is split by sign so MulDiv255 only sees non-negative operands. The result
    // lies between dst and src, so it fits a byte.
    return uint8_t(dst + (src >= dst ? MulDiv255(src - dst, coverage) : -MulDiv255(dst - src, coverage)));
}

}  // namespace

void BlendCoverage(ISurface& target, TPoint<int> at, const SCoverageBitmap& bitmap, uint32_t colour) {
    // A non-32-bit target, no rows, an empty bitmap or a pitch shorter than a row draws nothing.
    if (!Is32Bit(target) || !bitmap.rows || bitmap.width <= 0 ||
        bitmap.height <= 0 || bitmap.pitch < bitmap.width) {
        return;
    }
    // The channels are taken from 0xRRGGBB, and the top byte is dropped.
    const int blue = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), red = int((colour >> 16) & 0xFF);
    // Clip in 64 bits: a glyph placed far off must not overflow int.
    const int64_t x0 = std::max<int64_t>(0, at.x), y0 = std::max<int64_t>(0, at.y);
    const int64_t x1 = std::min<int64_t>(target.GetWidth(), int64_t(at.x) + bitmap.width);
    const int64_t y1 = std::min<int64_t>(target.GetHeight(), int64_t(at.y) + bitmap.height);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = target.GetRow(int(y));
        // A surface that gives no row stops the blend there; rows already done stay blended.
        if (!row) {
            return;
        }
        // The source row and column are the target's minus at, so rows and columns clipped on the
        // target are skipped in the bitmap too.
        const uint8_t* source = bitmap.rows + (y - at.y) * int64_t(bitmap.pitch);
        for (int64_t x = x0; x < x1; ++x) {
            const int coverage = source[x - at.x];
            if (coverage == 0) {
                continue;
            }
            uint8_t* pixel = row + x * 4;
            pixel[0] = Mix(pixel[0], blue, coverage);
            pixel[1] = Mix(pixel[1], green, coverage);
            pixel[2] = Mix(pixel[2], red, coverage);
            // Alpha mixes toward 255, so full coverage leaves the pixel opaque.
            pixel[3] = Mix(pixel[3], 255, coverage);
        }
    }
}

void FillOpaque(ISurface& target, const TRect<int>& rect, uint32_t colour) {
    if (!Is32Bit(target) || rect.IsEmpty()) {
        return;
    }
    const int x0 = std::max(0, rect.left), y0 = std::max(0, rect.top);
    // right and bottom are inclusive, so they are clipped to the last pixel, width − 1 and height
    // − 1.
    const int x1 = std::min(target.GetWidth() - 1, rect.right), y1 = std::min(target.GetHeight() - 1, rect.bottom);
    // The B, G and R bytes come from 0xRRGGBB, followed by alpha 255.
    const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0xFF};
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = target.GetRow(y);
        // A missing row is skipped, and the fill carries on with the next.
        for (int x = x0; row && x <= x1; ++x) {
            std::copy(bytes, bytes + 4, row + size_t(x) * 4);
        }
    }
}

}  // namespace korvane
