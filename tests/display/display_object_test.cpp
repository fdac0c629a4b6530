// CDisplayObject: setter dirty bits, rotation reduction, and the per-frame pass.
#include "display/display_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvane {
namespace {

// Records what the pass hands to Draw and Tick.
class CProbe final : public CDisplayObject {
public:
    float GetWidth() const override { return 4; }
    float GetHeight() const override { return 2; }
    // Draw and Tick both overwrite lastBits, so after a pass it holds the bits from whichever of
    // them ran last.
    int draws = 0, ticks = 0, lastBits = 0;
    float lastAlpha = 0;

protected:
    void Draw(const CMatrix2D&, float alpha, int bits) override {
        ++draws;
        lastAlpha = alpha;
        lastBits = bits;
    }
    void Tick(const CMatrix2D&, float, int bits) override {
        ++ticks;
        lastBits = bits;
    }
};

// A fresh object whose dirty word is empty.
void SettleDirty(CProbe& p) {
    // Render first runs one pass over the state the object was built with. ClearDirty then empties
    // the word. If any bit survives, the ASSERT records a fatal failure and returns from this
    // helper.
    p.Render(CMatrix2D(), 1);
    p.ClearDirty();
    ASSERT_EQ(p.GetDirty(), 0);
}

TEST(CDisplayObject, RotateKeepsTheSignedRemainderOfFullTurns) {
    // Each pair is an input angle and the stored angle. The remainder keeps the input's sign, so
    // -450 stores -90 rather than 270, and 370 stores 10.
    const std::pair<float, float> cases[] = {{-450, -90}, {720, 0}, {30, 30}, {360, 0}, {370, 10}, {-360, 0},
                                             {-30, -30}};
    for (const auto& [in, out] : cases) {
        CDisplayObject o;
        o.SetRotate(in);
        EXPECT_FLOAT_EQ(o.GetRotate(), out) << in;
    }
}

TEST(CDisplayObject, EachSetterAddsItsBitsAndEqualValuesAddNone) {
    struct SCase {
        const char* name;
        std::function<void(CDisplayObject&)> set;
        int bits;
    };
    const SCase cases[] = {
        {"left", [](CDisplayObject& o) { o.SetLeft(3); }, kDirtyTransform},
        {"top", [](CDisplayObject& o) { o.SetTop(3); }, kDirtyTransform},
        {"alpha", [](CDisplayObject& o) { o.SetAlpha(0.5f); }, kDirtyAlpha},
        {"anchorx", [](CDisplayObject& o) { o.SetAnchorX(1); }, kDirtyTransform},
        {"anchory", [](CDisplayObject& o) { o.SetAnchorY(1); }, kDirtyTransform},
        {"xscale", [](CDisplayObject& o) { o.SetXScale(2); }, kDirtyTransform | kDirtyContent},
        {"yscale", [](CDisplayObject& o) { o.SetYScale(2); }, kDirtyTransform | kDirtyContent},
        {"rotate", [](CDisplayObject& o) { o.SetRotate(45); }, kDirtyTransform | kDirtyContent},
        {"reversex", [](CDisplayObject& o) { o.SetReverseX(true); }, kDirtyTransform | kDirtyContent},
        {"reversey", [](CDisplayObject& o) { o.SetReverseY(true); }, kDirtyTransform | kDirtyContent},
        {"clip", [](CDisplayObject& o) { o.SetClip(TRect<float>::FromSize(1, 1, 2, 2)); }, kDirtyContent},
        {"negative", [](CDisplayObject& o) { o.SetNegative(true); }, kDirtyContent},
        {"grayscale", [](CDisplayObject& o) { o.SetGrayscale(true); }, kDirtyContent},
        {"colormultiply", [](CDisplayObject& o) { o.SetColourMultiply(0xFF00FF00); }, kDirtyContent},
        {"layermode add", [](CDisplayObject& o) { o.SetLayerMode(kModeAdd); }, kDirtyLayerMode},
        {"layermode key", [](CDisplayObject& o) { o.SetLayerMode(kModeColourKey); },
         kDirtyLayerMode | kDirtyColourKey},
        {"visible", [](CDisplayObject& o) { o.SetVisible(false); }, kDirtyVisible},
    };
    // Each case builds its own probe, so bits set by one setter never carry into the next case.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CProbe probe;
        SettleDirty(probe);
        c.set(probe);
        EXPECT_EQ(probe.GetDirty(), c.bits);
        // A render and a clear come between the two calls. That way the repeated, equal value is
        // checked against an empty word. Without them, the first call's bits would still be
        // showing.
        probe.Render(CMatrix2D(), 1);
        probe.ClearDirty();
        c.set(probe);  // the same value again
        EXPECT_EQ(probe.GetDirty(), 0);
    }
}

TEST(CDisplayObject, SettingCurrentDefaultsAddsNothing) {
    CProbe probe;
    SettleDirty(probe);
    probe.SetLeft(0);
    probe.SetAlpha(1);
    probe.SetXScale(1);
    probe.SetRotate(360);  // reduces to the stored 0
    // An all-zero rect equals the stored clip here, so no content bit is added.
    probe.SetClip(TRect<float>{0, 0, 0, 0, 0, 0});
    probe.SetVisible(true);
    probe.SetLayerMode(kModeNormal);
    EXPECT_EQ(probe.GetDirty(), 0);
}

TEST(CDisplayObject, TransparentObjectReportsOnlyMoreThanContentChanges) {
    CProbe probe;
    SettleDirty(probe);
    // The alpha change is rendered and cleared before the checks, so the probe starts them already
    // transparent.
    probe.SetAlpha(0);
    probe.Render(CMatrix2D(), 1);
    probe.ClearDirty();
    // While alpha is 0, a content bit on its own is dropped. After the left change below, the same
    // content bit is reported together with the transform bit.
    probe.AddDirty(kDirtyContent);
    EXPECT_EQ(probe.GetDirty(), 0);  // a content change nobody can see
    probe.SetLeft(5);
    EXPECT_EQ(probe.GetDirty(), kDirtyContent | kDirtyTransform);
}

TEST(CDisplayObject, PassSkipsZeroScaleInvisibleAndTransparent) {
    CProbe probe;
    // Each of the three probes tests one reason to skip. Zero x-scale and hidden skip both Draw
    // and Tick.
    probe.SetXScale(0);
    probe.Render(CMatrix2D(), 1);
    probe.Update(CMatrix2D(), 1);
    EXPECT_EQ(probe.draws + probe.ticks, 0);

    CProbe hidden;
    hidden.SetVisible(false);
    hidden.Render(CMatrix2D(), 1);
    hidden.Update(CMatrix2D(), 1);
    EXPECT_EQ(hidden.draws + hidden.ticks, 0);

    CProbe faint;
    // The parent alpha multiplies the object's own. With 0 × 1 nothing is drawn. With 0.5 × 0.5,
    // Draw is called and receives 0.25.
    faint.Render(CMatrix2D(), 0.0f);
    EXPECT_EQ(faint.draws, 0);
    faint.SetAlpha(0.5f);
    faint.Render(CMatrix2D(), 0.5f);
    EXPECT_EQ(faint.draws, 1);
    EXPECT_FLOAT_EQ(faint.lastAlpha, 0.25f);
}

TEST(CDisplayObject, ParentChangeMarksTransformAndContentUnlessOnlyMoved) {
    CProbe probe;
    SettleDirty(probe);
    CMatrix2D moved;
    moved.Translate(5, 0);
    // When the parent only translates, Draw receives just the transform bit. The world matrix
    // picks up the 5 in its translation entry m02.
    probe.Render(moved, 1);
    EXPECT_EQ(probe.lastBits, kDirtyTransform);
    EXPECT_FLOAT_EQ(probe.GetWorld().m02, 5);
    probe.ClearDirty();
    CMatrix2D scaled = moved;
    scaled.Scale(2, 2);
    // Adding a 2× scale changes the parent's linear part, not only its offset, and that adds the
    // content bit.
    probe.Render(scaled, 1);
    EXPECT_EQ(probe.lastBits, kDirtyTransform | kDirtyContent);
    probe.ClearDirty();
    EXPECT_EQ(probe.GetDirty(), 0);
}

TEST(CDisplayObject, ExtendBoundsCoversMappedCorners) {
    CProbe probe;  // 4 × 2
    probe.SetLeft(10);
    probe.SetTop(20);
    TRect<float> bounds{0, 0, 0, 0, 0, 0};
    // The parent is the identity and the flag is false, so the probe's own left and top are
    // applied. The corners span 10 to 10 + 4 − 1 = 13 across and 20 to 20 + 2 − 1 = 21 down.
    probe.ExtendBounds(bounds, CMatrix2D(), false);
    EXPECT_FLOAT_EQ(bounds.left, 10);
    EXPECT_FLOAT_EQ(bounds.top, 20);
    EXPECT_FLOAT_EQ(bounds.right, 13);
    EXPECT_FLOAT_EQ(bounds.bottom, 21);
    CDisplayObject empty;  // no content: bounds unchanged
    empty.ExtendBounds(bounds, CMatrix2D(), false);
    EXPECT_FLOAT_EQ(bounds.right, 13);
    std::vector<COutline> outlines;
    probe.CollectOutline(outlines, CMatrix2D(), true);  // matrix is final: no own transform
    ASSERT_EQ(outlines.size(), 1u);
    // With no own offset applied, the third outline point is the far corner at (4 − 1, 2 − 1) =
    // (3, 1). This follows the same last-pixel rule as the bounds above.
    EXPECT_FLOAT_EQ(outlines[0][2].x, 3);
    EXPECT_FLOAT_EQ(outlines[0][2].y, 1);
}

}  // namespace
}  // namespace korvane
