// CStageTransition: cross-fade and rule frames over the old picture, recapture, rules and finish.
#include "display/stage_transition.h"

#include <gtest/gtest.h>

#include <memory>

#include "display_test_support.h"

namespace korvane {
namespace {

using test::Channel;
using test::SolidImage;
using test::SSoftwareTarget;

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr uint32_t kOld = 0xFFFF0000u;  // red on the fore page
// A red fore page and a blue back page give every blend a different value in two channels, so a
// wrong alpha or a swapped page shows in the result.
constexpr uint32_t kNew = 0xFF0000FFu;  // blue on the back page

// d += a(s − d) >> 8 per channel (the faded and alpha blend of opaque targets).
uint32_t Blend(uint32_t d, uint32_t s, int a) {
    uint32_t out = 0;
    // Only the three colour bytes at shifts 0, 8 and 16 are blended, and the top byte stays zero,
    // so callers compare against colours masked with 0xFFFFFF.
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = Channel(d, shift), sc = Channel(s, shift);
        // Worked example: d = 255, s = 0 and a = 128 give 255 + (−32640 >> 8) = 255 − 128 = 127,
        // because the shift of the negative difference rounds down.
        out |= uint32_t(dc + ((a * (sc - dc)) >> 8)) << shift;
    }
    return out;
}

struct STransitionFixture {
    SSoftwareTarget target{kWidth, kHeight};
    CStage stage{target.renderer, kWidth, kHeight, false, nullptr, CStage::kPowerSavingOff};
    std::shared_ptr<CStageTransition> transition = std::make_shared<CStageTransition>(stage);

    // The red picture is committed to the fore page and blue is then set on the back page before
    // the transition is attached, so the transition starts with the two pages different.
    STransitionFixture() {
        Show("a", kOld);
        stage.Commit();
        Show("a", kNew);  // the back page only, until the commit
        stage.SetTransition(transition);
    }
    void Show(const std::string& path, uint32_t colour) {
        auto layer = stage.CreateImageLayer(SolidImage(kWidth, kHeight, ISurface::kPixelBits32Opaque, colour));
        // The test treats a false return from SetChild as success, the same convention as the
        // Create and SetRule checks below.
        EXPECT_FALSE(stage.GetRoot()->SetChild(path, layer));
    }
    // A rule whose columns repeat 0, 100, 200, 255.
    static std::shared_ptr<ISurface> Rule(int width, int height) {
        auto rule = std::make_shared<CSurface>();
        EXPECT_FALSE(rule->Create(width, height, ISurface::kPixelBits8, 0));
        const uint8_t values[] = {0, 100, 200, 255};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Every row is the same, so the rule varies only by column and x % 4 picks the
                // expected value.
                rule->GetRow(y)[x] = values[x % 4];
            }
        }
        return rule;
    }
    uint32_t Rgb(int x, int y) { return target.Rgb(x, y); }
};

TEST(CStageTransition, CrossFadeDrawsTheNewPictureWithTheTweenAlpha) {
    STransitionFixture f;
    f.transition->StartCrossFade();
    EXPECT_TRUE(f.stage.IsTransitionRunning());
    f.stage.Render();
    EXPECT_EQ(f.Rgb(3, 3), kOld & 0xFFFFFFu) << "alpha 0 at the start";
    for (float alpha : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(alpha);
        f.transition->SetAlpha(alpha);
        f.stage.Render();
        // The rounding matches the tween alpha: 0.25 gives int(64.25) = 64, 0.5 gives 128 and 0.75
        // gives int(191.75) = 191.
        const int a = int(alpha * 255 + 0.5f);
        EXPECT_EQ(f.Rgb(3, 3), Blend(kOld, kNew, a) & 0xFFFFFFu);
    }
    f.transition->SetAlpha(1.0f);
    f.stage.Render();
    EXPECT_EQ(f.Rgb(3, 3), kNew & 0xFFFFFFu);
}

TEST(CStageTransition, ChangesOfTheBackPagesAreCapturedAgain) {
    STransitionFixture f;
    f.transition->StartCrossFade();
    f.transition->SetAlpha(1.0f);
    f.stage.Render();
    EXPECT_EQ(f.Rgb(0, 0), kNew & 0xFFFFFFu);
    f.Show("a", 0xFF00FF00u);
    f.stage.Render();
    EXPECT_EQ(f.Rgb(0, 0), 0x00FF00u);
}

TEST(CStageTransition, RuleShowsDarkRulePixelsFirst) {
    STransitionFixture f;
    ASSERT_FALSE(f.transition->SetRule(STransitionFixture::Rule(kWidth, kHeight)));
    f.transition->StartRule(32);
    // A rule transition starts at a step of minus the vague, which is below every rule value, so
    // the first frame still shows only the old picture.
    EXPECT_EQ(f.transition->GetStep(), -32);
    f.stage.Render();
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(f.Rgb(x, 0), kOld & 0xFFFFFFu) << "step −vague shows nothing new, column " << x;
    }
    f.transition->SetStep(100);
    f.stage.Render();
    // Coverage at step 100, vague 32 for rule values 0, 100, 200, 255:
    // 255, (132 − 100) × 256 / 64 = 128, 0, 0; the capture's alpha becomes
    // 255 × (coverage + 1) >> 8.
    const int coverage[] = {255, 128, 0, 0};
    for (int x = 0; x < kWidth; ++x) {
        // Traced: coverage 255 gives 65280 >> 8 = 255, coverage 128 gives 32895 >> 8 = 128, and
        // coverage 0 gives 255 >> 8 = 0.
        const int alpha = (255 * (coverage[x % 4] + 1)) >> 8;
        const uint32_t expected = alpha == 0 ? kOld : Blend(kOld, kNew, alpha);
        EXPECT_EQ(f.Rgb(x, 5), expected & 0xFFFFFFu) << "column " << x;
    }
    // The transition layer carries the vague and the step as its integer pair.
    EXPECT_EQ(f.transition->GetLayer()->GetIntegerPair(), (std::pair<int, int>{32, 100}));
}

TEST(CStageTransition, HardEdgeWithVagueZero) {
    STransitionFixture f;
    ASSERT_FALSE(f.transition->SetRule(STransitionFixture::Rule(kWidth, kHeight)));
    f.transition->StartRule(0);
    f.transition->SetStep(100);
    f.stage.Render();
    // With no vague, rule values up to the step show the new picture fully: 0 and 100 are new,
    // while 200 and 255 stay old.
    EXPECT_EQ(f.Rgb(0, 0), Blend(kOld, kNew, 255) & 0xFFFFFFu);
    EXPECT_EQ(f.Rgb(1, 0), Blend(kOld, kNew, 255) & 0xFFFFFFu) << "u equal to the step is already new";
    EXPECT_EQ(f.Rgb(2, 0), kOld & 0xFFFFFFu);
    EXPECT_EQ(f.Rgb(3, 0), kOld & 0xFFFFFFu);
}

TEST(CStageTransition, RuleOfTheGameSizeIsUsedAndOthersAreTiled) {
    STransitionFixture f;
    auto exact = STransitionFixture::Rule(kWidth, kHeight);
    ASSERT_FALSE(f.transition->SetRule(exact));
    EXPECT_EQ(f.transition->GetRuleSurface(), exact);

    auto small = STransitionFixture::Rule(3, 5);  // columns 0, 100, 200
    // Marking one cell in the last row checks that rows are tiled as well as columns.
    small->GetRow(4)[0] = 42;
    ASSERT_FALSE(f.transition->SetRule(small));
    const std::shared_ptr<ISurface>& tiled = f.transition->GetRuleSurface();
    ASSERT_NE(tiled, small);
    ASSERT_EQ(tiled->GetWidth(), kWidth);
    ASSERT_EQ(tiled->GetHeight(), kHeight);
    EXPECT_EQ(tiled->GetRow(0)[3], 0);    // column 3 repeats column 0
    EXPECT_EQ(tiled->GetRow(0)[4], 100);
    // Column 6 maps to 6 % 3 = 0, so it takes the marked value from row 4, column 0.
    EXPECT_EQ(tiled->GetRow(4)[6], 42);   // row 4, column 6 = 2 × 3
    EXPECT_EQ(tiled->GetRow(7)[2], 200);  // row 7 repeats row 2

    CSurface colour;
    ASSERT_FALSE(colour.Create(kWidth, kHeight, ISurface::kPixelBits32Alpha, 0));
    // The no-op deleter is needed because the surface lives on the stack; a 32-bit rule is refused
    // with true, and the earlier tiled rule stays in place.
    EXPECT_TRUE(f.transition->SetRule(std::shared_ptr<ISurface>(&colour, [](ISurface*) {})));
    EXPECT_EQ(f.transition->GetRuleSurface(), tiled);
}

TEST(CStageTransition, VagueIsHeldInTheByteRange) {
    STransitionFixture f;
    f.transition->StartRule(-5);
    EXPECT_EQ(f.transition->GetVague(), 0);
    // Out-of-range vagues are clamped: −5 becomes 0 and 1000 becomes 255, and the starting step
    // follows the clamped value.
    f.transition->StartRule(1000);
    EXPECT_EQ(f.transition->GetVague(), 255);
    EXPECT_EQ(f.transition->GetStep(), -255);
}

TEST(CStageTransition, FinishCommitsTheBackPagesAndDropsTheRule) {
    STransitionFixture f;
    // Power saving is turned on so the test can check that Finish asks for one more frame by
    // switching to DrawNext.
    f.stage.SetPowerSaving(CStage::kPowerSavingOn);
    ASSERT_FALSE(f.transition->SetRule(STransitionFixture::Rule(kWidth, kHeight)));
    f.transition->StartRule(32);
    f.transition->SetStep(50);
    f.stage.Render();
    ASSERT_NE(f.transition->GetLayer()->GetMask(), nullptr);
    f.transition->Finish();
    EXPECT_FALSE(f.stage.IsTransitionRunning());
    EXPECT_EQ(f.transition->GetMode(), CStageTransition::kModeNone);
    EXPECT_TRUE(f.transition->NeedsRecapture());
    EXPECT_EQ(f.transition->GetLayer()->GetMask(), nullptr);
    EXPECT_EQ(f.transition->GetLayer()->GetIntegerPair(), (std::pair<int, int>{-1, 0}));
    EXPECT_EQ(f.stage.GetPowerSaving(), CStage::kPowerSavingDrawNext);
    // The frame after Finish is presented and shows the committed blue back page with no blend
    // left.
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(f.Rgb(x, 0), kNew & 0xFFFFFFu);
    }
}

}  // namespace
}  // namespace korvane
