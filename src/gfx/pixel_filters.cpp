// Negative, gray, sepia, add and multiply filters over 32-bit pixel rows.
#include "gfx/pixel_filters.h"

#include <algorithm>

namespace korvane {
namespace {

// Calls `f(pixel)` with a pointer to the B, G, R, A bytes of every pixel.
template <typename F>
bool ForEachPixel(ISurface& surface, F f) {
    // Only the two 32-bit kinds are walked; any other kind returns true without touching a byte.
    if (surface.GetPixelBits() != ISurface::kPixelBits32Opaque &&
        surface.GetPixelBits() != ISurface::kPixelBits32Alpha) {
        return true;
    }
    // A surface with no size or no first row also returns true, unchanged.
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0 || !surface.GetRow(0)) {
        return true;
    }
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* row = surface.GetRow(y);
        if (!row) {
            return false;
        }
        for (int x = 0; x < surface.GetWidth(); ++x) {
            // Pixels are 4 bytes apart; the size_t offset keeps the multiply out of int.
            f(row + size_t(x) * 4);
        }
    }
    return false;
}

constexpr int kBlue = 0, kGreen = 1, kRed = 2;  // byte order of a pixel (alpha last)

}  // namespace

uint8_t GrayLevel(uint8_t red, uint8_t green, uint8_t blue) {
    // Example: R=200, G=100, B=50 gives 59.78 + 58.66 + 5.72 = 124.17, truncated to 124.
    const float y = float(red) * 0.298912f + float(green) * 0.586611f + float(blue) * 0.114478f;
    // The weights sum to just over 1: white must stay 255, not wrap.
    return uint8_t(std::min(int(y), 255));
}

bool ApplyNegativeFilter(ISurface& surface) {
    return ForEachPixel(surface, [](uint8_t* p) {
        p[kBlue] = uint8_t(255 - p[kBlue]);
        p[kGreen] = uint8_t(255 - p[kGreen]);
        p[kRed] = uint8_t(255 - p[kRed]);
    });
}

bool ApplyGrayFilter(ISurface& surface) {
    return ForEachPixel(surface, [](uint8_t* p) {
        const uint8_t y = GrayLevel(p[kRed], p[kGreen], p[kBlue]);
        p[kBlue] = p[kGreen] = p[kRed] = y;
    });
}

bool ApplySepiaFilter(ISurface& surface) {
    return ForEachPixel(surface, [](uint8_t* p) {
        const int y = GrayLevel(p[kRed], p[kGreen], p[kBlue]);
        // Every factor is below 256, so no channel can exceed 255; y=128 gives R=120, G=100, B=72.
        p[kRed] = uint8_t((y * 240) >> 8);
        p[kGreen] = uint8_t((y * 200) >> 8);
        p[kBlue] = uint8_t((y * 145) >> 8);
    });
}

bool ApplyAddFilter(ISurface& surface, uint32_t colour) {
    // Indexed like the pixel bytes: the colour's low byte (blue) adds to p[0], its top byte
    // (alpha) to p[3]. Example: 250 + 10 saturates to 255.
    const int add[4] = {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF),
                        int(colour >> 24)};
    return ForEachPixel(surface, [&add](uint8_t* p) {
        for (int i = 0; i < 4; ++i) {
            p[i] = uint8_t(std::min(p[i] + add[i], 255));
        }
    });
}

bool ApplyMultiplyFilter(ISurface& surface, uint32_t colour) {
    const int blue = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), red = int((colour >> 16) & 0xFF);
    // The colour's alpha byte is ignored and p[3] is never written.
    return ForEachPixel(surface, [=](uint8_t* p) {
        // Dividing by 256 rather than 255 means a full channel scales 255 to 254; 128 × 0x80 >> 8
        // gives 64.
        p[kBlue] = uint8_t((p[kBlue] * blue) >> 8);
        p[kGreen] = uint8_t((p[kGreen] * green) >> 8);
        p[kRed] = uint8_t((p[kRed] * red) >> 8);
    });
}

}  // namespace korvane
