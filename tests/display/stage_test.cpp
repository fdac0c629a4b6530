// CStage: pointer events through the tree, dragging, power saving, fitting and draw order.
#include "display/stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layer_properties.h"
#include "display_test_support.h"

namespace korvane {
namespace {

using test::SolidImage;
using test::SScriptedPointer;
using test::SSoftwareTarget;

struct SStageFixture {
    // The target is declared before the stage so that its renderer exists when the stage is built.
    // The window size and the game size are set separately so the layout tests can scale.
    SSoftwareTarget target;
    CStage stage;
    std::shared_ptr<SScriptedPointer> pointer = std::make_shared<SScriptedPointer>();
    std::vector<std::string> fired;

    explicit SStageFixture(int powerSaving = CStage::kPowerSavingOff, int w = 32, int h = 32, int gameW = 32,
                           int gameH = 32, std::shared_ptr<ISurface> side = nullptr)
        : target(w, h), stage(target.renderer, gameW, gameH, false, std::move(side), powerSaving) {
        // The stage reads the scripted pointer on every Update.
        stage.SetPointerState(pointer);
    }
    std::shared_ptr<CKorvaneLayer> Add(const std::string& path, float left, float top, int size = 8,
                                       uint32_t colour = 0xFFFFFFFF) {
        // The position goes on the edit page, so the layer appears only after a commit. SetChild
        // returning false means the layer was placed.
        auto layer = stage.CreateImageLayer(SolidImage(size, size, ISurface::kPixelBits32Opaque, colour));
        layer->GetEditPage().SetLeft(left);
        layer->GetEditPage().SetTop(top);
        EXPECT_FALSE(stage.GetRoot()->SetChild(path, layer));
        return layer;
    }
    void OnEvent(CKorvaneLayer& layer, int type, const std::string& name, bool penetration) {
        // The handler records the given name in fired, in the order the handlers run.
        ApplyLayerEvent(layer, type, "init", [this, name] { fired.push_back(name); }, penetration);
    }
    // One frame: update then render.
    void Frame() {
        // Update handles pointer events and Render draws, in that order, every frame.
        stage.Update();
        stage.Render();
        pointer->Idle();
    }
};

TEST(CStage, OnlyTheUpperNonPenetratingClickFires) {
    SStageFixture f;
    auto lower = f.Add("a", 0, 0);
    // The 8 × 8 layers overlap on 4..11, and "b", added later, is the upper one.
    auto upper = f.Add("b", 4, 4);
    f.OnEvent(*lower, kEventClick, "a", false);
    f.OnEvent(*upper, kEventClick, "b", false);
    f.stage.Commit();
    f.pointer->ClickAt(6, 6);  // over both
    f.Frame();
    // A non-penetrating upper handler stops the click there, so "a" below does not fire.
    EXPECT_EQ(f.fired, std::vector<std::string>{"b"});
    f.fired.clear();
    f.pointer->ClickAt(1, 1);  // only the lower one
    f.Frame();
    EXPECT_EQ(f.fired, std::vector<std::string>{"a"});
}

TEST(CStage, PenetratingUpperClickLetsTheLowerOneFireToo) {
    SStageFixture f;
    auto lower = f.Add("a", 0, 0);
    auto upper = f.Add("b", 4, 4);
    f.OnEvent(*lower, kEventClick, "a", false);
    f.OnEvent(*upper, kEventClick, "b", true);
    f.stage.Commit();
    f.pointer->ClickAt(6, 6);
    f.Frame();
    // A penetrating upper handler runs first, and the click then goes on to the lower layer.
    EXPECT_EQ(f.fired, (std::vector<std::string>{"b", "a"}));
}

TEST(CStage, RolloverAndRolloutFollowTheCursor) {
    SStageFixture f;
    auto layer = f.Add("a", 10, 10);
    f.OnEvent(*layer, kEventRollover, "over", true);
    f.OnEvent(*layer, kEventRollout, "out", true);
    f.stage.Commit();
    f.pointer->cursor = {0, 0};
    f.Frame();
    f.pointer->cursor = {12, 12};
    f.Frame();
    f.Frame();  // still over: no second rollover
    f.pointer->cursor = {30, 30};
    f.Frame();
    // Each crossing fires its edge once: over on entering, out on leaving.
    EXPECT_EQ(f.fired, (std::vector<std::string>{"over", "out"}));
    // Disabling the rollover event stops it firing on the next entry.
    ApplyLayerEvent(*layer, kEventRollover, "disable", nullptr, true);
    f.pointer->cursor = {12, 12};
    f.Frame();
    EXPECT_EQ(f.fired.size(), 2u);
}

TEST(CStage, EditingAHoveredLayerDoesNotRollOverAgain) {
    SStageFixture f;
    auto layer = f.Add("a", 10, 10);
    f.OnEvent(*layer, kEventRollover, "over", true);
    f.stage.Commit();
    f.pointer->cursor = {12, 12};
    f.Frame();
    // A property change splits the pages; the commit shows the copy.
    layer->GetEditPage().SetAlpha(0.5f);
    f.stage.Commit();
    f.Frame();
    f.Frame();
    // Rollover fires only once, so the commit that swaps in the copied page keeps the layer
    // counted as hovered.
    EXPECT_EQ(f.fired, std::vector<std::string>{"over"});
}

TEST(CStage, IgnoredInputAndTheRunnerDecideWhetherHandlersRun) {
    SStageFixture f;
    auto layer = f.Add("a", 0, 0);
    f.OnEvent(*layer, kEventClick, "a", false);
    f.stage.Commit();
    // While the pointer reports its input as ignored, no handler runs.
    f.pointer->ignored = true;
    f.pointer->ClickAt(2, 2);
    f.Frame();
    EXPECT_TRUE(f.fired.empty());
    f.pointer->ignored = false;
    std::vector<std::function<void()>> deferred;
    // With a runner set, the stage hands each handler to it instead of running it, so nothing
    // fires until the deferred call runs.
    f.stage.SetHandlerRunner([&deferred](const SLayerEventHandler& h) { deferred.push_back(h.run); });
    f.pointer->ClickAt(2, 2);
    f.Frame();
    EXPECT_TRUE(f.fired.empty());
    ASSERT_EQ(deferred.size(), 1u);
    deferred[0]();
    EXPECT_EQ(f.fired, std::vector<std::string>{"a"});
}

TEST(CStage, DragFollowsTheCursorAndClampsOnlyToANonZeroArea) {
    struct SCase {
        const char* area;
        float wantLeft, wantTop;
    };
    // The cursor moves by (28, 38), so an unclamped layer goes to (38, 48). A zero area applies no
    // clamp. The area 0,0,20,25 stops the layer at (20, 25), and 5,5,100,100 contains (38, 48).
    const SCase cases[] = {{"0,0,0,0", 38, 48}, {"0,0,20,25", 20, 25}, {"5,5,100,100", 38, 48}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.area);
        SStageFixture f(CStage::kPowerSavingOff, 64, 64, 64, 64);
        auto layer = f.Add("d", 10, 10);
        const std::map<std::string, std::string> attributes = {{"draggable", "1"}, {"dragarea", c.area}};
        // The lookup builds a std::string because this map uses plain std::less.
        ApplyLayerProperties(*layer, [&](std::string_view n) -> const std::string* {
            const auto found = attributes.find(std::string(n));
            return found == attributes.end() ? nullptr : &found->second;
        }, nullptr);
        // The names are the type numbers, so fired shows drag in, drag and drag out as "3", "4",
        // "5".
        for (int type : {kEventDragIn, kEventDrag, kEventDragOut}) {
            f.OnEvent(*layer, type, std::to_string(type), true);
        }
        f.stage.Commit();
        f.pointer->cursor = {12, 12};
        f.pointer->downEdge = f.pointer->held = true;
        f.Frame();
        f.pointer->held = true;
        f.pointer->cursor = {40, 50};
        f.Frame();
        EXPECT_FLOAT_EQ(layer->GetLeft(), c.wantLeft);
        EXPECT_FLOAT_EQ(layer->GetTop(), c.wantTop);
        f.pointer->held = false;
        f.Frame();
        EXPECT_EQ(f.fired, (std::vector<std::string>{"3", "4", "5"}));
        f.pointer->cursor = {0, 0};  // no drag runs any more
        f.Frame();
        EXPECT_FLOAT_EQ(layer->GetLeft(), c.wantLeft);
    }
}

TEST(CStage, DraggableLayerTakesNoClicks) {
    SStageFixture f;
    auto layer = f.Add("a", 0, 0);
    layer->SetDraggable(true);
    f.OnEvent(*layer, kEventClick, "click", true);
    f.stage.Commit();
    f.pointer->ClickAt(2, 2);
    f.Frame();
    // A draggable layer takes no click, even with a penetrating click handler.
    EXPECT_TRUE(f.fired.empty());
}

TEST(CStage, PowerSavingSkipsStaticFrames) {
    SStageFixture f(CStage::kPowerSavingOn);
    auto layer = f.Add("a", 0, 0);
    f.stage.Commit();
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);  // the commit asks for a frame
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
    // Only the first of the three renders presented.
    EXPECT_EQ(f.target.presenter->PresentCount(), 1u);
    layer->SetLeft(3);  // a visible change on the fore page
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
    EXPECT_EQ(f.target.Rgb(3, 0), 0xFFFFFFu);
    layer->GetEditPage().SetTop(5);  // back page only: nothing to show yet
    // An edit to the back page alone causes no frame until the commit.
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
    f.stage.Commit();
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);
    // The three presents come from the commit, the direct SetLeft and the second commit.
    EXPECT_EQ(f.target.presenter->PresentCount(), 3u);

    SStageFixture off(CStage::kPowerSavingOff);
    off.Add("a", 0, 0);
    off.stage.Commit();
    // With power saving off, every render presents.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(off.stage.Render(), CStage::ERenderResult::Presented);
    }
    EXPECT_EQ(off.stage.GetPowerSaving(), CStage::kPowerSavingOff);  // commits keep it off
}

TEST(CStage, HiddenLayersDoNotKeepPowerSavingAwake) {
    SStageFixture f(CStage::kPowerSavingOn);
    auto shown = f.Add("a", 0, 0, 4, 0xFFFF0000);
    auto hidden = f.Add("b", 8, 0, 4, 0xFF00FF00);
    auto flat = f.Add("c", 16, 0, 4, 0xFF0000FF);
    // These hide content in three ways: a hidden layer, a zero x scale, and a hidden group "g" set
    // through its direct setter.
    hidden->GetEditPage().SetVisible(false);
    flat->GetEditPage().SetXScale(0);
    f.Add("g.inner", 24, 0, 4, 0xFFFFFFFF);
    f.stage.GetRoot()->FindChild("g")->SetVisible(false);
    f.stage.Commit();
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
    // The hidden layer at x = 9 and the inner layer of the hidden group at x = 25 are not drawn.
    EXPECT_EQ(f.target.Rgb(9, 1), 0u);
    EXPECT_EQ(f.target.Rgb(25, 1), 0u);
    // The direct setters change the fore page, which is a visible change that wakes the power
    // saving.
    hidden->SetVisible(true);
    f.stage.GetRoot()->FindChild("g")->SetVisible(true);
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Presented);
    EXPECT_EQ(f.target.Rgb(9, 1), 0x00FF00u);
    EXPECT_EQ(f.target.Rgb(25, 1), 0xFFFFFFu);
    EXPECT_EQ(f.stage.Render(), CStage::ERenderResult::Skipped);
}

// The first two frames clear the target; later ones draw over the last
// frame (a game's background covers it) unless the root has no children.
// Every frame starts black: a layer moving over no background leaves no
// trail, and a faded one does not add up to full colour frame by frame.
TEST(CStage, MovingLayerOverNoBackgroundLeavesNoTrail) {
    SStageFixture f;
    auto layer = f.Add("a", 0, 0, 4, 0xFFFF0000);
    f.stage.Commit();
    for (int frame = 0; frame < 4; ++frame) {
        // A direct setter moves the layer for each frame, and only its current four columns may be
        // red.
        layer->SetLeft(float(frame * 8));
        f.stage.Render();
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= frame * 8 && x < frame * 8 + 4;
            EXPECT_EQ(f.target.Rgb(x, 1), inside ? 0xFF0000u : 0u) << "frame " << frame << " x " << x;
        }
    }
    // With the root now empty, the render clears, so x = 25, red in the last frame, turns black.
    f.stage.GetRoot()->SetChild("a", nullptr);
    f.stage.Commit();
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(25, 1), 0u);
}

TEST(CStage, FadedLayerOverNoBackgroundDoesNotAccumulate) {
    SStageFixture f;
    auto layer = f.Add("a", 0, 0, 4, 0xFFFF0000);
    layer->SetAlpha(0.5f);
    f.stage.Commit();
    // 0 + (128 × (255 − 0) >> 8) = 127, in every frame.
    for (int frame = 0; frame < 5; ++frame) {
        f.stage.Render();
        EXPECT_EQ(f.target.Rgb(1, 1), 0x7F0000u) << "frame " << frame;
    }
}

TEST(CStage, SideCutFillsTheWindowWithoutBars) {
    // 20 × 12 window, 10 × 4 game with side cut: scale 3, 5 pixels cut at each side.
    SSoftwareTarget target(20, 12);
    CStage stage(target.renderer, 10, 4, true, nullptr, CStage::kPowerSavingOff);
    // The scale is 12 / 4 = 3 to fill the height. The scaled width of 30 overflows the 20-pixel
    // window by 10, which puts offsetX at −5.
    EXPECT_DOUBLE_EQ(stage.GetLayout().scale, 3);
    EXPECT_DOUBLE_EQ(stage.GetLayout().offsetX, -5);
    EXPECT_FALSE(stage.GetLayout().barsVisible);
    // Without bars the side layer is hidden.
    EXPECT_FALSE(stage.GetSideLayer(0)->GetVisible());
    auto layer = stage.CreateImageLayer(SolidImage(10, 4, ISurface::kPixelBits32Opaque, 0xFF00FF00));
    stage.GetRoot()->SetChild("bg", layer);
    stage.Commit();
    stage.Render();
    // Both window edges show the picture: its cut-off sides lie beyond them.
    EXPECT_EQ(target.Rgb(0, 5), 0x00FF00u);
    EXPECT_EQ(target.Rgb(19, 5), 0x00FF00u);
}

TEST(CStage, LetterBoxScalesTheGameAndTilesTheBars) {
    // 20 × 12 window, 10 × 4 game: scale 2, 2-pixel bars above and below.
    auto side = SolidImage(1, 1, ISurface::kPixelBits32Opaque, 0xFF336699);
    SStageFixture f(CStage::kPowerSavingOff, 20, 12, 10, 4, side);
    // The scale is the smaller of 20 / 10 and 12 / 4, which is 2. The game is 20 × 8 in the
    // window, leaving 2-pixel bars above and below.
    EXPECT_DOUBLE_EQ(f.stage.GetLayout().scale, 2);
    ASSERT_TRUE(f.stage.GetLayout().barsVisible);
    auto layer = f.Add("a", 0, 0, 2, 0xFFFFFFFF);
    f.OnEvent(*layer, kEventClick, "a", true);
    f.stage.Commit();
    f.pointer->ClickAt(1, 1);  // game coordinates: inside the 2 × 2 layer
    f.Frame();
    EXPECT_EQ(f.fired, std::vector<std::string>{"a"});
    EXPECT_EQ(f.target.Rgb(1, 3), 0xFFFFFFu);  // game (0.5, 0.5) → window (1, 3)
    // Window (12, 6) is game (6, 2), outside the 2 × 2 layer, so it stays black.
    EXPECT_EQ(f.target.Rgb(12, 6), 0u);
    for (int x : {0, 10, 19}) {
        // The 1 × 1 side image is tiled over both bars, rows 0–1 and 10–11, at every column
        // tested.
        EXPECT_EQ(f.target.Rgb(x, 0), 0x336699u);
        EXPECT_EQ(f.target.Rgb(x, 1), 0x336699u);
        EXPECT_EQ(f.target.Rgb(x, 10), 0x336699u);
        EXPECT_EQ(f.target.Rgb(x, 11), 0x336699u);
    }
    f.pointer->ClickAt(5, 3);  // outside the layer in game coordinates
    f.Frame();
    // The click outside the layer fires nothing more.
    EXPECT_EQ(f.fired.size(), 1u);
}

TEST(CStage, MessageLayersAndControlsDrawOverTheRootInOrder) {
    SStageFixture f;
    f.Add("a", 0, 0, 8, 0xFFFF0000);
    f.stage.Commit();
    // A control is drawn over the root, and a message layer is drawn over the control.
    auto control = std::make_shared<CLayer>(f.stage.GetContext());
    control->SetImage(SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFF00FF00));
    f.stage.SetControl(1, control);
    auto message = std::make_shared<CLayer>(f.stage.GetContext());
    message->SetImage(SolidImage(2, 2, ISurface::kPixelBits32Opaque, 0xFF0000FF));
    f.stage.SetMessageLayer("msg", message);
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(1, 1), 0x0000FFu);
    EXPECT_EQ(f.target.Rgb(3, 3), 0x00FF00u);
    EXPECT_EQ(f.target.Rgb(6, 6), 0xFF0000u);
    // Hiding the message layer by name shows the control beneath it.
    f.stage.SetMessageLayerHidden("msg", true);
    f.stage.Render();
    EXPECT_EQ(f.target.Rgb(1, 1), 0x00FF00u);
}

TEST(CStage, RunningTransitionStopsTheUpdatePassAndDrawsAfterTheRoot) {
    // A stub transition that runs while running is true and counts its renders.
    struct STransition final : IStageTransition {
        bool running = true;
        int renders = 0;
        bool IsRunning() const override { return running; }
        void Render(CStage&) override { ++renders; }
    };
    SStageFixture f(CStage::kPowerSavingOn);
    auto layer = f.Add("a", 0, 0);
    f.OnEvent(*layer, kEventClick, "a", true);
    f.stage.Commit();
    auto transition = std::make_shared<STransition>();
    f.stage.SetTransition(transition);
    f.pointer->ClickAt(2, 2);
    // While the transition runs, the update pass stops, so the click fires nothing, and the
    // transition still draws in both frames despite power saving.
    f.Frame();
    f.Frame();  // power saving draws while a transition runs
    EXPECT_TRUE(f.fired.empty());
    EXPECT_EQ(transition->renders, 2);
    transition->running = false;
    f.pointer->ClickAt(2, 2);
    f.Frame();
    EXPECT_EQ(f.fired, std::vector<std::string>{"a"});
    // Once the transition stops, the click goes through and the transition is no longer drawn.
    EXPECT_EQ(transition->renders, 2);
}

}  // namespace
}  // namespace korvane
