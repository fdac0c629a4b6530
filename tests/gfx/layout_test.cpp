// FitStage: letter-box and side-cut layouts of a 1280×720 game.
#include "gfx/stage_layout.h"

#include <gtest/gtest.h>

#include <array>

namespace korvane {
namespace {

// One expected fit of the 1280×720 game: scale and offsets say how much the game grows and where
// its top-left corner lands, and the two bar rectangles are compared only when bars is true.
struct SLayoutCase {
    const char* name;
    int windowW, windowH;
    bool sideCut;
    double scale, offsetX, offsetY;
    bool bars;
    TRect<int> firstBar, secondBar;
};

TEST(FitStage, FitsTheGameIntoTheWindow) {
    // In the letter-box case the 1600×1000 window's width limits the scale to 1600 / 1280 = 1.25.
    // The game is then 720 × 1.25 = 900 tall, and the spare 100 rows split into 50-row bars at y 0
    // and 950. Side cut takes the larger ratio, 1000 / 720, so the game overflows the window and
    // the offset on the cut axis goes negative.
    const SLayoutCase cases[] = {
        {"same size", 1280, 720, false, 1, 0, 0, false, {}, {}},
        {"same aspect", 1600, 900, false, 1.25, 0, 0, false, {}, {}},
        {"same aspect, side cut", 1600, 900, true, 1.25, 0, 0, false, {}, {}},
        {"taller, letter-box", 1600, 1000, false, 1.25, 0, 50, true, TRect<int>::FromSize(0, 0, 1600, 50),
         TRect<int>::FromSize(0, 950, 1600, 50)},
        {"taller, side cut", 1600, 1000, true, 1000.0 / 720, (1600 - 1280 * (1000.0 / 720)) / 2, 0, false, {}, {}},
        {"wider, letter-box", 2000, 900, false, 1.25, 200, 0, true, TRect<int>::FromSize(0, 0, 200, 900),
         TRect<int>::FromSize(1800, 0, 200, 900)},
        {"wider, side cut", 2000, 900, true, 2000.0 / 1280, 0, (900 - 720 * (2000.0 / 1280)) / 2, false, {}, {}},
    };
    for (const SLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SStageLayout l = FitStage(c.windowW, c.windowH, 1280, 720, c.sideCut);
        EXPECT_DOUBLE_EQ(l.scale, c.scale);
        EXPECT_DOUBLE_EQ(l.offsetX, c.offsetX);
        EXPECT_DOUBLE_EQ(l.offsetY, c.offsetY);
        EXPECT_EQ(l.barsVisible, c.bars);
        if (c.bars) {
            for (int i = 0; i < 2; ++i) {
                const TRect<int>& want = i == 0 ? c.firstBar : c.secondBar;
                EXPECT_EQ(l.bars[i].left, want.left);
                EXPECT_EQ(l.bars[i].top, want.top);
                EXPECT_EQ(l.bars[i].width, want.width);
                EXPECT_EQ(l.bars[i].height, want.height);
            }
        }
        // The base matrix puts the game's corners where the offsets say.
        const auto topLeft = l.base.Apply(0, 0);
        // The far corner checks the scale as well as the offset, and EXPECT_NEAR allows for
        // rounding in offset + size × scale.
        const auto bottomRight = l.base.Apply(1280, 720);
        EXPECT_DOUBLE_EQ(topLeft.x, c.offsetX);
        EXPECT_DOUBLE_EQ(topLeft.y, c.offsetY);
        EXPECT_NEAR(bottomRight.x, c.offsetX + 1280 * c.scale, 1e-9);
        EXPECT_NEAR(bottomRight.y, c.offsetY + 720 * c.scale, 1e-9);
        // Input mapping is the inverse of the base matrix.
        const auto back = l.WindowToGame(bottomRight.x, bottomRight.y);
        EXPECT_NEAR(back.x, 1280, 1e-9);
        EXPECT_NEAR(back.y, 720, 1e-9);
    }
}

// 1280 × 1000 / 720 ≈ 1777.8 pixels wide, so (1600 − 1777.8) / 2 ≈ −88.9 pixels hang off each
// side.
TEST(FitStage, SideCutOfTallerWindowCutsAbout89PixelsEachSide) {
    const SStageLayout l = FitStage(1600, 1000, 1280, 720, true);
    EXPECT_NEAR(l.scale, 1.3889, 1e-4);
    EXPECT_NEAR(l.offsetX, -88.9, 0.05);
}

TEST(FitStage, InvalidSizesGiveIdentity) {
    for (const auto& sizes : {std::array<int, 4>{0, 720, 1280, 720}, std::array<int, 4>{1280, 720, 0, 0},
                              std::array<int, 4>{-5, 720, 1280, 720}}) {
        // A zero window width, a zero game size and a negative window width all fall back to scale
        // 1, an identity linear part and no bars.
        const SStageLayout l = FitStage(sizes[0], sizes[1], sizes[2], sizes[3], false);
        EXPECT_EQ(l.scale, 1);
        EXPECT_TRUE(l.base.IsLinearIdentity());
        EXPECT_FALSE(l.barsVisible);
    }
}

}  // namespace
}  // namespace korvane
