// CSurface: creation limits, row access, pixels, fill and clear.
#include "gfx/surface.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// One Create call and whether it is expected to fail.
struct SCreateCase {
    int width, height, bits;
    bool fails;
};

TEST(CSurface, CreateChecksKindAndSize) {
    // Kinds 0..2 are accepted, but 3 and -1 are not. 0×0 succeeds, negative sizes fail, and each
    // side may be at most 16384.
    const SCreateCase cases[] = {
        {4, 3, 0, false}, {4, 3, 1, false}, {4, 3, 2, false}, {4, 3, 3, true},  {4, 3, -1, true},
        {0, 0, 2, false}, {-1, 3, 2, true}, {4, -1, 2, true}, {16385, 1, 2, true}, {1, 16385, 2, true},
        {16384, 1, 2, false},
    };
    for (const SCreateCase& c : cases) {
        CSurface surface;
        // Create returns true on failure; the tag 7 must come back from GetTag.
        EXPECT_EQ(surface.Create(c.width, c.height, c.bits, 7), c.fails) << c.width << "x" << c.height << " " << c.bits;
        if (c.fails) {
            EXPECT_EQ(surface.GetRow(0), nullptr);
            // A surface without pixels has no rows, and GetPixel returns -1.
            EXPECT_EQ(surface.GetPixel({0, 0}), -1);
        } else {
            // Kind 0 uses one byte per pixel; kinds 1 and 2 use four.
            const int bpp = c.bits == 0 ? 1 : 4;
            EXPECT_EQ(surface.GetBytesPerPixel(), bpp);
            EXPECT_EQ(surface.GetPitch(), bpp * c.width);
            EXPECT_EQ(surface.GetByteSize(), int64_t(bpp) * c.width * c.height);
            EXPECT_EQ(surface.GetTextureWidth(), c.width);
            EXPECT_EQ(surface.GetTag(), 7);
        }
    }
}

TEST(CSurface, RecreateAfterFailureKeepsNoPixels) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(2, 2, ISurface::kPixelBits32Alpha, 0));
    ASSERT_NE(surface.GetRow(1), nullptr);
    // A failed Create drops the old pixels and leaves the width at 0.
    EXPECT_TRUE(surface.Create(2, 2, 5, 0));
    EXPECT_EQ(surface.GetRow(0), nullptr);
    EXPECT_EQ(surface.GetWidth(), 0);
}

// Glyph atlas pages and layer images rely on a new surface being
// transparent without clearing it; a recreated one must not keep old bytes.
TEST(CSurface, CreateGivesZeroedPixelsEvenOverOldOnes) {
    CSurface surface;
    // 64×64 gives a pitch of 256 bytes per row to check.
    ASSERT_FALSE(surface.Create(64, 64, ISurface::kPixelBits32Alpha, 0));
    surface.Fill(0xFFFFFFFF);
    ASSERT_FALSE(surface.Create(64, 64, ISurface::kPixelBits32Alpha, 0));
    for (int y = 0; y < 64; ++y) {
        const uint8_t* row = surface.GetRow(y);
        for (int i = 0; i < surface.GetPitch(); ++i) ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
    }
}

TEST(CSurface, RowsArePackedTopDown) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(3, 2, ISurface::kPixelBits32Alpha, 0));
    // A 3-pixel row is 12 bytes, and row 1 follows directly after row 0.
    EXPECT_EQ(surface.GetRow(1) - surface.GetRow(0), 12);
    // Rows outside 0..height-1 are null.
    EXPECT_EQ(surface.GetRow(2), nullptr);
    EXPECT_EQ(surface.GetRow(-1), nullptr);
}

TEST(CSurface, PixelsAreLittleEndianBgra) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(2, 2, ISurface::kPixelBits32Alpha, 0));
    surface.Fill(0x80402010);
    const uint8_t* p = surface.GetRow(1) + 4;
    EXPECT_EQ(p[0], 0x10);  // B
    EXPECT_EQ(p[1], 0x20);  // G
    EXPECT_EQ(p[2], 0x40);  // R
    EXPECT_EQ(p[3], 0x80);  // A
    EXPECT_EQ(surface.GetPixel({1, 1}), int64_t(0x80402010));
    // x = 2 lies outside a 2-wide surface, so GetPixel gives -1.
    EXPECT_EQ(surface.GetPixel({2, 1}), -1);
    surface.Clear();
    EXPECT_EQ(surface.GetPixel({1, 1}), 0);
}

TEST(CSurface, EightBitFillUsesTheLowByte) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(5, 1, ISurface::kPixelBits8, 0));
    // An 8-bit surface keeps only the low byte, 0x34, of 0x1234.
    surface.Fill(0x1234);
    EXPECT_EQ(surface.GetPixel({4, 0}), 0x34);
}

}  // namespace
}  // namespace korvane
