// Rule coverage of the software rule transition, the working mask and rule tiling.
#include "gfx/rule_mask.h"

#include <gtest/gtest.h>

#include <memory>

#include "gfx/surface.h"

namespace korvane {
namespace {

struct SCoverageCase {
    int u;
    int vague;
    int step;
    int expected;
};

TEST(CRuleMask, CoverageFollowsTheEdgeFormula) {
    // lo = step − vague, hi = step + vague; between them
    // floor((hi − u) × 256 / (2 × vague)).
    const SCoverageCase cases[] = {
        // vague 0: a hard edge at the step, the step itself already new.
        {99, 0, 100, 255},
        {100, 0, 100, 255},
        {101, 0, 100, 0},
        // vague 32 at step 100: lo 68, hi 132.
        {67, 32, 100, 255},
        {68, 32, 100, 255},
        {69, 32, 100, 252},   // 63 × 256 / 64 = 252
        {100, 32, 100, 128},  // 32 × 256 / 64
        {131, 32, 100, 4},    // 1 × 256 / 64
        {132, 32, 100, 0},
        {255, 32, 100, 0},
        // vague 255 at the middle of the sweep: almost uniform.
        {0, 255, 127, 191},   // 382 × 256 / 510 = 191.7
        {255, 255, 127, 63},  // 127 × 256 / 510 = 63.7
        // Start and end of a sweep: nothing new, everything new.
        {0, 32, -32, 0},
        {255, 32, 287, 255},
        // A step far outside the range cannot overflow.
        {0, 255, 2147483647, 255},
        {255, 255, -2147483647 - 1, 0},
    };
    for (const SCoverageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " vague " << c.vague << " step " << c.step);
        EXPECT_EQ(int(RuleCoverage(c.u, c.vague, c.step)), c.expected);
    }
}

TEST(CRuleMask, WideVagueFadesTheWholeRuleNearlyUniformly) {
    // With vague 255 every rule value lies inside the edge for the middle of
    // the sweep: dark and light pixels differ by at most half the range.
    for (int step = 0; step <= 255; step += 51) {
        const int dark = RuleCoverage(0, 255, step);
        const int light = RuleCoverage(255, 255, step);
        EXPECT_LE(dark - light, 128) << step;
        EXPECT_GE(dark, light) << step;
    }
}

std::shared_ptr<CSurface> Gray(int width, int height) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->Create(width, height, ISurface::kPixelBits8, 0));
    return surface;
}

TEST(CRuleMask, BuildsTheMaskPixelByPixel) {
    auto rule = Gray(3, 1);
    rule->GetRow(0)[0] = 0;
    rule->GetRow(0)[1] = 100;
    rule->GetRow(0)[2] = 255;
    auto mask = Gray(3, 1);
    ASSERT_FALSE(BuildRuleMask(*mask, *rule, 32, 100));
    EXPECT_EQ(mask->GetRow(0)[0], 255);
    EXPECT_EQ(mask->GetRow(0)[1], 128);
    EXPECT_EQ(mask->GetRow(0)[2], 0);
}

TEST(CRuleMask, RefusesMismatchedMasks) {
    auto rule = Gray(3, 1);
    auto small = Gray(2, 1);
    EXPECT_TRUE(BuildRuleMask(*small, *rule, 0, 0));
    CSurface colour;
    ASSERT_FALSE(colour.Create(3, 1, ISurface::kPixelBits32Alpha, 0));
    EXPECT_TRUE(BuildRuleMask(colour, *rule, 0, 0));
    EXPECT_TRUE(BuildRuleMask(*rule, colour, 0, 0));
}

TEST(CRuleMask, TilesASmallRuleFromTheTopLeft) {
    auto rule = Gray(2, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            rule->GetRow(y)[x] = uint8_t(10 * y + x);
        }
    }
    auto target = Gray(5, 7);
    ASSERT_FALSE(TileRule(*target, *rule));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(target->GetRow(y)[x], 10 * (y % 3) + x % 2) << x << "," << y;
        }
    }
    CSurface empty;
    EXPECT_TRUE(TileRule(*target, empty));
}

}  // namespace
}  // namespace korvane
