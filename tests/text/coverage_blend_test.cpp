// BlendCoverage and FillOpaque: mixing glyph coverage into 32-bit pixels.
#include "text/coverage_blend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvane {
namespace {

// CSurface cannot be copied or moved, so the helper hands out a pointer.
std::unique_ptr<CSurface> Filled(int width, int height, int kind, uint32_t value) {
    auto surface = std::make_unique<CSurface>();
    EXPECT_FALSE(surface->Create(width, height, kind, 0));
    surface->Fill(value);
    return surface;
}

uint32_t At(const CSurface& surface, int x, int y) { return uint32_t(surface.GetPixel({x, y})); }

TEST(BlendCoverage, MixesTheColourByCoverage) {
    const auto target = Filled(3, 1, ISurface::kPixelBits32Alpha, 0x00000000u);
    const uint8_t coverage[] = {255, 0, 128};
    BlendCoverage(*target, {0, 0}, {coverage, 3, 1, 3}, 0xC86432);
    EXPECT_EQ(At(*target, 0, 0), 0xFFC86432u);  // full: the colour, opaque
    EXPECT_EQ(At(*target, 1, 0), 0x00000000u);  // none: untouched
    // Half: each channel about half-way from 0 to the colour (and to 255 alpha).
    const uint32_t half = At(*target, 2, 0);
    EXPECT_NEAR(int(half >> 24), 128, 1);
    EXPECT_NEAR(int((half >> 16) & 0xFF), 0xC8 / 2, 1);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 0x64 / 2, 1);
    EXPECT_NEAR(int(half & 0xFF), 0x32 / 2, 1);
}

TEST(BlendCoverage, DarkensAWhiteBackgroundTowardsBlack) {
    const auto target = Filled(2, 1, ISurface::kPixelBits32Opaque, 0xFFFFFFFFu);
    const uint8_t coverage[] = {64, 192};
    BlendCoverage(*target, {0, 0}, {coverage, 2, 1, 2}, 0x000000);
    EXPECT_NEAR(int(At(*target, 0, 0) & 0xFF), 255 - 64, 1);
    EXPECT_NEAR(int(At(*target, 1, 0) & 0xFF), 255 - 192, 1);
}

TEST(BlendCoverage, ClipsAtEveryEdge) {
    // A 4x4 fully covered bitmap at positions overlapping each edge; only
    // pixels inside both the target and the bitmap change.
    const std::vector<uint8_t> coverage(4 * 4, 255);
    for (const TPoint<int> at : {TPoint<int>{-2, -2}, TPoint<int>{4, 4}, TPoint<int>{-2, 4}, TPoint<int>{4, -2},
                                 TPoint<int>{-100, 0}, TPoint<int>{0, 100}, TPoint<int>{-2147483647, 0}}) {
        const auto target = Filled(6, 6, ISurface::kPixelBits32Alpha, 0);
        BlendCoverage(*target, at, {coverage.data(), 4, 4, 4}, 0xFFFFFF);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= int64_t(at.x) && x < int64_t(at.x) + 4 && y >= at.y && y < at.y + 4;
                EXPECT_EQ(At(*target, x, y), inside ? 0xFFFFFFFFu : 0u) << at.x << "," << at.y << " " << x << "," << y;
            }
        }
    }
}

TEST(BlendCoverage, HonoursThePitchAndLeavesBadInputAlone) {
    const auto target = Filled(2, 2, ISurface::kPixelBits32Alpha, 0);
    // Rows 3 bytes apart; the third byte of each row is padding.
    const uint8_t coverage[] = {255, 0, 255, 0, 255, 255};
    BlendCoverage(*target, {0, 0}, {coverage, 2, 2, 3}, 0x0000FF);
    EXPECT_EQ(At(*target, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(*target, 1, 0), 0u);
    EXPECT_EQ(At(*target, 0, 1), 0u);
    EXPECT_EQ(At(*target, 1, 1), 0xFF0000FFu);

    const auto untouched = Filled(2, 2, ISurface::kPixelBits32Alpha, 0);
    BlendCoverage(*untouched, {0, 0}, {coverage, 2, 2, 1}, 0xFFFFFF);   // pitch below width
    BlendCoverage(*untouched, {0, 0}, {coverage, 2, 2, -2}, 0xFFFFFF);  // bottom-up rows
    BlendCoverage(*untouched, {0, 0}, {nullptr, 2, 2, 2}, 0xFFFFFF);
    EXPECT_EQ(At(*untouched, 0, 0), 0u);
    const auto mask = Filled(2, 2, ISurface::kPixelBits8, 7);
    BlendCoverage(*mask, {0, 0}, {coverage, 2, 2, 3}, 0xFFFFFF);
    EXPECT_EQ(At(*mask, 0, 0), 7u);
}

TEST(FillOpaque, FillsTheInclusiveRectangleClipped) {
    const auto target = Filled(4, 3, ISurface::kPixelBits32Alpha, 0);
    FillOpaque(*target, TRect<int>::FromSize(-1, 1, 3, 5), 0x123456);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(*target, x, y), (x <= 1 && y >= 1) ? 0xFF123456u : 0u) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace korvane
