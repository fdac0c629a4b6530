// The destructive pixel filters on known pixels.
#include "gfx/pixel_filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gfx/surface.h"

namespace korvane {
namespace {

// One 32-bit pixel R 200, G 100, B 50, A 40 (memory order B, G, R, A).
constexpr uint32_t kPixel = 0x28C86432u;

uint32_t Filtered(const std::function<bool(ISurface&)>& filter, uint32_t pixel, int kind) {
    CSurface surface;
    EXPECT_FALSE(surface.Create(2, 1, kind, 0));
    surface.Fill(pixel);
    EXPECT_FALSE(filter(surface));
    EXPECT_EQ(surface.GetPixel({0, 0}), surface.GetPixel({1, 0}));
    return uint32_t(surface.GetPixel({1, 0}));
}

struct SFilterCase {
    std::string name;
    std::function<bool(ISurface&)> filter;
    uint32_t pixel;
    uint32_t expected;
};

TEST(CPixelFilters, RewriteEveryPixelAsTheModeSays) {
    const SFilterCase cases[] = {
        {"negative", ApplyNegativeFilter, kPixel, 0x28379BCDu},
        // 200 × 0.298912 + 100 × 0.586611 + 50 × 0.114478 = 124.17
        {"gray", ApplyGrayFilter, kPixel, 0x287C7C7Cu},
        // The weights add up to just over 1: white stays white.
        {"gray white", ApplyGrayFilter, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"gray black", ApplyGrayFilter, 0x80000000u, 0x80000000u},
        // y 124: R 124 × 240 >> 8 = 116, G 124 × 200 >> 8 = 96, B 124 × 145 >> 8 = 70.
        {"sepia", ApplySepiaFilter, kPixel, 0x28746046u},
        // Every byte saturates on its own, alpha included.
        {"add", [](ISurface& s) { return ApplyAddFilter(s, 0x10F00020u); }, kPixel, 0x38FF6452u},
        {"add alpha", [](ISurface& s) { return ApplyAddFilter(s, 0xFF000000u); }, kPixel, 0xFFC86432u},
        // B 50 × 128 >> 8 = 25, G 100 × 64 >> 8 = 25, R 200 × 255 >> 8 = 199; alpha kept.
        {"multiply", [](ISurface& s) { return ApplyMultiplyFilter(s, 0x00FF4080u); }, kPixel, 0x28C71919u},
    };
    for (const SFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Filtered(c.filter, c.pixel, ISurface::kPixelBits32Alpha), c.expected);
    }
}

TEST(CPixelFilters, GrayLevelTruncates) {
    EXPECT_EQ(GrayLevel(200, 100, 50), 124);
    EXPECT_EQ(GrayLevel(0, 0, 255), 29);    // 29.19
    EXPECT_EQ(GrayLevel(255, 0, 0), 76);    // 76.22
    EXPECT_EQ(GrayLevel(0, 255, 0), 149);   // 149.59
}

TEST(CPixelFilters, LeaveEightBitAndEmptySurfacesAlone) {
    CSurface gray;
    ASSERT_FALSE(gray.Create(1, 1, ISurface::kPixelBits8, 0));
    gray.Fill(7);
    EXPECT_TRUE(ApplyNegativeFilter(gray));
    EXPECT_TRUE(ApplyAddFilter(gray, 0xFFFFFFFFu));
    EXPECT_EQ(gray.GetPixel({0, 0}), 7);
    CSurface none;
    EXPECT_TRUE(ApplyGrayFilter(none));
}

}  // namespace
}  // namespace korvane
