// CLayerSet / CKorvaneLayer: paths, pages, commit, stacking order and group pictures.
#include "display/layer_set.h"

#include <gtest/gtest.h>

#include "display/korvane_layer.h"
#include "display/layer_path.h"
#include "display/stage.h"
#include "display_test_support.h"

namespace korvane {
namespace {

using test::SolidImage;
using test::SSoftwareTarget;

// Each test builds its own 16 × 16 software target and a stage with no side cut, no side image and
// power saving off. The target is declared first so that it exists before the stage takes its
// renderer.
struct STreeFixture {
    SSoftwareTarget target{16, 16};
    CStage stage{target.renderer, 16, 16, false, nullptr, CStage::kPowerSavingOff};

    // Creates a detached square image layer of one colour; it appears only once it is placed in
    // the tree and committed.
    std::shared_ptr<CKorvaneLayer> Image(uint32_t colour, int size = 4, int kind = ISurface::kPixelBits32Opaque) {
        return stage.CreateImageLayer(SolidImage(size, size, kind, colour));
    }
    CKorvaneLayer& Root() { return *stage.GetRoot(); }
};

TEST(CLayerSet, PathsCreateInnerGroupsAndFindThroughThem) {
    STreeFixture f;
    auto leaf = f.Image(0xFFFFFFFF);
    // A dotted path creates the missing inner groups "menu" and "menu.button" as kGroup layer
    // sets. SetChild returns false on success.
    EXPECT_FALSE(f.Root().SetChild("menu.button.icon", leaf));
    EXPECT_EQ(f.Root().FindChild("menu.button.icon"), leaf);
    auto menu = std::dynamic_pointer_cast<CLayerSet>(f.Root().FindChild("menu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->GetKind(), CLayerSet::kGroup);
    EXPECT_EQ(f.Root().FindChild("menu.nothing"), nullptr);
    // A lookup fails as soon as one part is missing, or when it tries to go below a layer that
    // holds no children.
    EXPECT_EQ(f.Root().FindChild("menu.button.icon.deeper"), nullptr);
    // An image layer takes no children; empty names are refused.
    EXPECT_TRUE(f.Root().SetChild("menu.button.icon.child", f.Image(0xFF000000)));
    EXPECT_TRUE(f.Root().SetChild("", leaf));
    EXPECT_TRUE(f.Root().SetChild("menu..x", leaf));
    // Erasing an absent name fails; erasing a present one removes the subtree.
    EXPECT_TRUE(f.Root().SetChild("ghost", nullptr));
    // Erasing "menu.button" also removes "menu.button.icon" below it, while "menu" itself stays.
    EXPECT_FALSE(f.Root().SetChild("menu.button", nullptr));
    EXPECT_EQ(f.Root().FindChild("menu.button.icon"), nullptr);
    EXPECT_TRUE(f.Root().FindChild("menu"));
    // A group cannot be placed inside itself (passes would never end).
    auto menu2 = f.Root().FindChild("menu");
    // All three placements are refused with true: menu under its own path, menu as its own child,
    // and the root under itself.
    EXPECT_TRUE(f.Root().SetChild("menu.inner.loop", menu2));
    EXPECT_TRUE(f.Root().SetChild("menu.self", menu2));
    EXPECT_TRUE(f.Root().SetChild("x", f.stage.GetRoot()));
    EXPECT_EQ(f.Root().FindChild("menu.inner"), nullptr);  // the refusal made nothing
    // Commit and Render run to the end here, so none of the refused placements entered the tree.
    f.stage.Commit();
    f.stage.Render();
}

TEST(CLayerSet, RenameMovesAndReplacesAndCollectsSubtreeNames) {
    STreeFixture f;
    auto a = f.Image(0xFFFF0000);
    auto b = f.Image(0xFF00FF00);
    f.Root().SetChild("g.a", a);
    f.Root().SetChild("g.sub.x", f.Image(0xFF0000FF));
    f.Root().SetChild("b", b);
    // CollectLayerPaths lists the named layer and its whole subtree in sorted order, and returns
    // nothing for an absent name.
    EXPECT_EQ(CollectLayerPaths(f.Root(), "g"), (std::vector<std::string>{"g", "g.a", "g.sub", "g.sub.x"}));
    EXPECT_TRUE(CollectLayerPaths(f.Root(), "none").empty());

    // RenameLayer returns false on success. It moves the layer to the new name and replaces
    // whatever was stored there.
    EXPECT_FALSE(RenameLayer(f.Root(), "g.a", "b"));  // replaces b
    EXPECT_EQ(f.Root().FindChild("b"), a);
    EXPECT_EQ(f.Root().FindChild("g.a"), nullptr);
    // A missing source name is refused with true.
    EXPECT_TRUE(RenameLayer(f.Root(), "missing", "c"));
    EXPECT_TRUE(RenameLayer(f.Root(), "b", "g.sub.x.y"));  // x is an image: stays at "b"
    EXPECT_EQ(f.Root().FindChild("b"), a);
}

TEST(CLayerSet, EditsStayOnBackPagesUntilCommit) {
    STreeFixture f;
    auto layer = f.Image(0xFF00FF00);
    f.Root().SetChild("a", layer);
    f.stage.Render();
    // Before the commit the new child sits only in the back map, so the render stays black.
    EXPECT_EQ(f.target.Rgb(1, 1), 0u);  // a new child waits for the commit too
    f.stage.Commit();
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(1, 1), 0x00FF00u);

    // A property set on the edit page, new content and a new sibling are all pending edits, and
    // any of them splits the layer into separate fore and back pages.
    layer->GetEditPage().SetLeft(8);
    layer->GetEditContent()->SetImage(SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFFFF0000));
    f.Root().SetChild("late", f.Image(0xFF0000FF));
    EXPECT_TRUE(layer->IsSplit());
    // Every frame before the commit keeps showing the fore pages: the old green at (1, 1) and
    // nothing yet at the new place x = 9.
    for (int frame = 0; frame < 3; ++frame) {
        f.stage.Render();
        EXPECT_EQ(f.target.Rgb(1, 1), 0x00FF00u);
        EXPECT_EQ(f.target.Rgb(9, 1), 0u);
    }
    EXPECT_FLOAT_EQ(layer->GetLeft(), 0);  // getters read the fore page

    // The commit joins the pages again, so IsSplit turns false and all three edits become visible
    // at once.
    f.stage.Commit();
    EXPECT_FALSE(layer->IsSplit());
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(9, 1), 0xFF0000u);
    // "late" (drawn after "a") now covers the old place of "a".
    EXPECT_EQ(f.target.Rgb(1, 1), 0x0000FFu);
}

TEST(CLayerSet, RemovedChildStaysVisibleUntilCommit) {
    STreeFixture f;
    f.Root().SetChild("a", f.Image(0xFF00FF00));
    f.stage.Commit();
    // Removing the child changes only the back map, so the committed picture keeps drawing it
    // until the next commit.
    ASSERT_FALSE(f.Root().SetChild("a", nullptr));
    EXPECT_EQ(f.Root().FindChild("a"), nullptr);  // lookups see the back map
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(1, 1), 0x00FF00u);
    f.stage.Commit();
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(1, 1), 0u);
}

TEST(CLayerSet, RenderingBackPagesShowsThePendingPicture) {
    STreeFixture f;
    auto layer = f.Image(0xFF00FF00);
    f.Root().SetChild("a", layer);
    f.stage.Commit();
    layer->GetEditPage().SetLeft(8);
    f.Root().SetChild("b", f.Image(0xFF0000FF));
    f.target.renderer->Clear();
    // SetRenderingBackPage makes the root's Render draw the back pages, which shows the
    // uncommitted move and the new child. It has to be switched off again before a normal render.
    f.Root().SetRenderingBackPage(true);
    f.Root().Render(CMatrix2D(), 1);
    f.Root().SetRenderingBackPage(false);
    EXPECT_EQ(f.target.Rgb(9, 1), 0x00FF00u);  // "a" at its new place
    EXPECT_EQ(f.target.Rgb(1, 1), 0x0000FFu);  // "b", not yet committed
    // IsBusy(true) stays true while these edits are uncommitted.
    EXPECT_TRUE(f.Root().IsBusy(true));
    f.target.renderer->Clear();
    f.Root().Render(CMatrix2D(), 1);  // the fore pages are untouched
    EXPECT_EQ(f.target.Rgb(1, 1), 0x00FF00u);
    EXPECT_EQ(f.target.Rgb(9, 1), 0u);
}

TEST(CLayerSet, DirectSettersWriteBothPages) {
    STreeFixture f;
    auto layer = f.Image(0xFF00FF00);
    f.Root().SetChild("a", layer);
    f.stage.Commit();
    layer->GetEditPage().SetTop(3);  // split
    // A direct setter on the layer writes both pages, whereas GetEditPage writes only the back
    // page.
    layer->SetLeft(6);               // a tween's write: shown at once and kept by the commit
    EXPECT_FLOAT_EQ(layer->GetForePage().GetLeft(), 6);
    EXPECT_FLOAT_EQ(layer->GetBackPage().GetLeft(), 6);
    EXPECT_FLOAT_EQ(layer->GetForePage().GetTop(), 0);
    // The commit keeps the direct left of 6 and brings in the pending top of 3.
    f.stage.Commit();
    EXPECT_FLOAT_EQ(layer->GetLeft(), 6);
    EXPECT_FLOAT_EQ(layer->GetTop(), 3);
}

TEST(CLayerSet, NamesSortBytewiseSoNineIsDrawnAboveTen) {
    STreeFixture f;
    f.Root().SetChild("10", f.Image(0xFFFF0000));
    f.Root().SetChild("9", f.Image(0xFF0000FF));
    f.stage.Commit();
    f.stage.Render();
    // Children are ordered bytewise, so "10" sorts before "9" and is drawn first. "9" is drawn
    // later and covers it at (2, 2).
    EXPECT_EQ(f.target.Rgb(2, 2), 0x0000FFu);
    const auto& children = f.Root().GetForeChildren();
    EXPECT_EQ(children.begin()->first, "10");
}

TEST(CLayerSet, BusyFollowsDirtyChildrenAndAnimators) {
    STreeFixture f;
    auto layer = f.Image(0xFF00FF00);
    f.Root().SetChild("a", layer);
    f.stage.Commit();
    // A layer that has never been drawn counts as busy. After a render it is idle until a change
    // such as the new alpha dirties it again.
    EXPECT_TRUE(f.Root().IsBusy(false));  // never drawn yet
    f.stage.Render();
    EXPECT_FALSE(f.Root().IsBusy(false));
    layer->SetAlpha(0.5f);
    EXPECT_TRUE(f.Root().IsBusy(false));
    f.stage.Render();
    EXPECT_FALSE(f.Root().IsBusy(false));

    // A stub animator that never reports playing and counts how often it is advanced.
    struct SAnimator final : ILayerAnimator {
        int advances = 0;
        void Advance() override { ++advances; }
        bool IsPlaying() const override { return false; }
    };
    auto animator = std::make_shared<SAnimator>();
    layer->SetAnimator(animator);
    EXPECT_TRUE(layer->IsBusy(false));  // attached, even when not playing
    EXPECT_FALSE(layer->IsAnimatorPlaying());
    // The render advances the attached animator once, and while the animator stays attached the
    // root remains busy.
    f.stage.Render();
    EXPECT_EQ(animator->advances, 1);
    EXPECT_TRUE(f.Root().IsBusy(false));
}

// Two overlapping opaque children in a half-transparent group: drawn one by
// one the lower shows through the upper; as one intermediate picture only
// the upper child shows, faded once.
TEST(CLayerSet, IntermediatePictureFadesTheGroupAsOne) {
    const uint32_t lower = 0xFF402010, upper = 0xFFC08060;
    // This is the opaque blend that mode 0 applies per child with the group alpha a: d + a·(s − d)
    // / 256, truncated by the shift.
    auto blendOpaque = [](int d, int s, int a) { return d + ((a * (s - d)) >> 8); };  // s ≥ d here
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        STreeFixture f;
        f.Root().SetChild("g.1", f.Image(lower));
        f.Root().SetChild("g.2", f.Image(upper));
        auto group = std::dynamic_pointer_cast<CLayerSet>(f.Root().FindChild("g"));
        ASSERT_TRUE(group);
        group->GetEditPage().SetAlpha(128 / 255.0f);
        group->SetIntermediateRender(mode);
        f.stage.Commit();
        f.stage.Render();
        // a = floor(128 / 255 × 255 + 0.5) = 128.
        const int a = int(std::floor(128 / 255.0f * 255 + 0.5f));
        for (int shift : {0, 8, 16}) {
            const int s1 = test::Channel(lower, shift), s2 = test::Channel(upper, shift);
            int want;
            if (mode == 0) {
                // Mode 0 draws the children one by one: the lower one blends over black, then the
                // upper one blends over that result.
                want = blendOpaque(blendOpaque(0, s1, a), s2, a);
            } else {
                // Alpha source (A = 255) with constant alpha over black.
                want = (255 * ((a * s2) >> 8)) >> 8;
            }
            EXPECT_EQ(test::Channel(f.target.Pixel(1, 1), shift), want) << "channel " << shift;
        }
        // (6, 6) lies outside both 4 × 4 children, so it stays black in either mode.
        EXPECT_EQ(f.target.Rgb(6, 6), 0u);
    }
}

TEST(CLayerSet, CloneOfImageLayerCopiesSettings) {
    STreeFixture f;
    auto layer = f.Image(0xFF00FF00);
    layer->SetClickableThreshold(77);
    layer->SetDraggable(true);
    layer->SetLeft(4);
    // Clone(true) copies the settings and shares the same image. A later setter on the clone
    // leaves the original at left 4.
    auto clone = std::dynamic_pointer_cast<CKorvaneLayer>(layer->Clone(true));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetClickableThreshold(), 77);
    EXPECT_TRUE(clone->GetDraggable());
    EXPECT_FLOAT_EQ(clone->GetLeft(), 4);
    EXPECT_EQ(clone->GetImage(), layer->GetImage());
    clone->SetLeft(9);
    EXPECT_FLOAT_EQ(layer->GetLeft(), 4);
}

}  // namespace
}  // namespace korvane
