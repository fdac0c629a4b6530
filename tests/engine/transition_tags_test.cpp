// The transition and pixel filter tags on a software stage: trans waits and
// their interruption, flip, debug skip, rule errors and lyedit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/korvane.h"
#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "stage_engine_fixture.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_input::FrameTime;

// The keys used for the advance role and for control skip.
constexpr int kEnter = kKeyReturn;
constexpr int kCtrl = kKeyControl;
// A 4 × 4 red layer created on the back page, shown only once a transition or flip commits the
// pages.
constexpr char kLayerA[] = "[lyc id=a width=4 height=4 color=ff0000]\n";

class CTransitionTagsTest : public CStageEngineTest {
protected:
    CKorvane& Start(const std::string& script) {
        // Rendering every frame lets the transition's drawing run as it would in play; logging is
        // kept at level 2 so only the reports checked here appear.
        m_render = true;
        return StartOnStage(script, 2);
    }
    static bool IsShown(CKorvane& engine, const std::string& name) {
        // A layer counts as shown when the root's fore children hold exactly one child of that
        // name.
        return engine.Stage()->GetRoot()->GetForeChildren().count(name) == 1;
    }
    static std::shared_ptr<CKorvaneLayer> Layer(CKorvane& engine, const std::string& path) {
        // Yields null when the path is missing or the node is not a CKorvaneLayer.
        return std::dynamic_pointer_cast<CKorvaneLayer>(engine.Stage()->GetRoot()->FindChild(path));
    }
    // Writes a `kind` image of `width` × `height` filled with `value` as a PNG.
    void WriteImage(const std::string& name, int width, int height, int kind, uint32_t value) {
        CSurface surface;
        // Create and WritePng return false on success, as Boot does.
        ASSERT_FALSE(surface.Create(width, height, kind, 0));
        surface.Fill(value);
        ASSERT_FALSE(WritePng((std::filesystem::current_path() / name).string(), surface));
    }
    // Lines() keeps growing across engines started in one test, so this returns only what was
    // logged from index `first` on.
    std::vector<std::string> After(size_t first) const {
        return std::vector<std::string>(Lines().begin() + std::ptrdiff_t(first), Lines().end());
    }
};

TEST_F(CTransitionTagsTest, CrossFadeWaitsForItsTweenThenShowsTheBackPages) {
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=1 time=100]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    EXPECT_EQ(engine.GetState(), EState::SkippableTransition);
    EXPECT_TRUE(engine.Stage()->IsTransitionRunning());
    EXPECT_FALSE(IsShown(engine, "a"));
    // Frames run at about 16.7 ms each, so frame 5 lies 83 ms in.
    RunTo(engine, 6);  // 83 ms after the start
    EXPECT_EQ(engine.GetState(), EState::SkippableTransition);
    RunTo(engine, 9);  // the tween starts at frame 1 (16 ms) and ends by 133 ms
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    EXPECT_TRUE(IsShown(engine, "a"));
    // An uninterrupted transition must not set s.clickskip.
    EXPECT_NE(Variable(engine, "s.clickskip"), "1");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(3): after"));
}

TEST_F(CTransitionTagsTest, ClickInTheInterruptibleStateEndsTheTransitionAtOnce) {
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=1 time=100000]\n[stop]\n");
    RunTo(engine, 2);
    ASSERT_EQ(engine.GetState(), EState::SkippableTransition);
    m_device.down.set(size_t(kEnter));
    // The click ends the transition in the frame it is seen.
    RunTo(engine, m_frame + 1);
    EXPECT_EQ(engine.GetState(), EState::Running) << "the script goes on from the next frame";
    EXPECT_TRUE(IsShown(engine, "a"));
    EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    EXPECT_EQ(Variable(engine, "s.clickskip"), "1");
}

TEST_F(CTransitionTagsTest, BootEndsARunningTransition) {
    // Boot clears the tween table: a transition left running would stop the
    // stage's update pass and hold a wait nothing ends.
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=1 time=100000 input=0]\n[stop]\n");
    RunTo(engine, 2);
    ASSERT_TRUE(engine.Stage()->IsTransitionRunning());
    ASSERT_FALSE(engine.Boot(false));
    EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    // Boot also returns the engine to Running.
    EXPECT_EQ(engine.GetState(), EState::Running);
}

TEST_F(CTransitionTagsTest, InputZeroIgnoresClicksUntilTheTweenEnds) {
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=1 time=200 input=0]\n[stop]\n");
    RunTo(engine, 1);
    // With input=0 the state is a plain wait, not the skippable one.
    ASSERT_EQ(engine.GetState(), EState::Waiting);
    Press(engine, kEnter);
    Press(engine, kEnter);
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    EXPECT_FALSE(IsShown(engine, "a"));
    // The tween runs from 16 ms to 216 ms; frame 14 (233 ms) is the first frame past it.
    RunTo(engine, 15);  // 233 ms: past the end at 216 ms
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_TRUE(IsShown(engine, "a"));
    EXPECT_NE(Variable(engine, "s.clickskip"), "1");
}

TEST_F(CTransitionTagsTest, InputTwoIsInterruptibleOnlyWhileSkipping) {
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=1 time=100000 input=2]\n[stop]\n");
    RunTo(engine, 1);
    // Without a skip, input=2 gives a plain wait that clicks do not end.
    EXPECT_EQ(engine.GetState(), EState::Waiting);

    // StartOnStage resets m_frame to 0, so the second engine runs from frame 0 again.
    CKorvane& skipping = Start(std::string(kLayerA) + "[trans type=1 time=100000 input=2]\n[stop]\n");
    // Control stays held across both frames so the skip is active when the transition starts.
    m_device.down.set(size_t(kCtrl));  // control skip from the first frame
    RunTo(skipping, 1);
    // The skip finishes the transition in the frame after it started.
    RunTo(skipping, 2);
    // Released only after the skip, so later tests of this fixture start with no key down.
    m_device.down.reset(size_t(kCtrl));
    EXPECT_EQ(skipping.GetState(), EState::Running);
    EXPECT_TRUE(IsShown(skipping, "a"));
    EXPECT_EQ(Variable(skipping, "s.clickskip"), "1");
}

TEST_F(CTransitionTagsTest, TimeZeroShowsTheNewPictureInTheNextFrame) {
    // A uniform 8-bit grey rule image; only its format and readability matter here.
    WriteImage("rule.png", 5, 3, ISurface::kPixelBits8, 0x80);
    for (const char* tag : {"[trans type=1 time=0]", "[trans type=2 rule=rule time=0 vague=8]"}) {
        SCOPED_TRACE(tag);
        CKorvane& engine = Start(std::string(kLayerA) + tag + "\n[stop]\n");
        const size_t first = Lines().size();
        RunTo(engine, 1);
        // Neither the cross-fade nor the rule transition logs anything when time is 0.
        EXPECT_THAT(After(first), IsEmpty());
        EXPECT_EQ(engine.GetState(), EState::Stopped);
        EXPECT_TRUE(IsShown(engine, "a"));
        EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    }
}

TEST_F(CTransitionTagsTest, ARuleTransitionSweepsToItsEndAndCommits) {
    WriteImage("rule.png", 5, 3, ISurface::kPixelBits8, 0x80);
    CKorvane& engine = Start(std::string(kLayerA) + "[trans type=2 rule=rule time=100 vague=8]\n[stop]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::SkippableTransition);
    RunTo(engine, 9);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_TRUE(IsShown(engine, "a"));
    EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
}

TEST_F(CTransitionTagsTest, TypeZeroAndFlipCommitAtOnceOtherTypesDoNothing) {
    // Type 3 and a trans with no type are handled as no-ops: nothing commits and no wait starts.
    for (const char* tag : {"[trans type=0]", "[flip]", "[trans type=3 time=10]", "[trans time=10]"}) {
        SCOPED_TRACE(tag);
        // Only type 0 and flip are expected to show layer a after one frame.
        const bool commits = std::string(tag) == "[trans type=0]" || std::string(tag) == "[flip]";
        CKorvane& engine = Start(std::string(kLayerA) + tag + "\n[stop]\n");
        RunTo(engine, 1);
        EXPECT_EQ(engine.GetState(), EState::Stopped);
        EXPECT_EQ(IsShown(engine, "a"), commits);
        EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    }
}

TEST_F(CTransitionTagsTest, FlipAndTransDoNothingDuringADebugSkip) {
    for (const char* tag : {"[trans type=1 time=100]", "[trans type=0]", "[flip]"}) {
        SCOPED_TRACE(tag);
        CKorvane& engine = Start(std::string(kLayerA) + tag + "\n[stop]\n");
        // With a debug skip target set, every one of these tags is passed over, so the back page
        // stays hidden.
        engine.SetDebugSkipTarget(100);
        RunTo(engine, 1);
        EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
        EXPECT_FALSE(IsShown(engine, "a"));
        EXPECT_NE(engine.GetState(), EState::SkippableTransition);
    }
}

TEST_F(CTransitionTagsTest, UnreadableAndColouredRulesAreReported) {
    // A 32-bit colour image, so the rule fails the grey-scale check rather than the load.
    WriteImage("colour.png", 4, 4, ISurface::kPixelBits32Alpha, 0xFF808080u);
    const std::string kUnreadable = "エクスターナルトランジション用のルール画像が読み込めません。";
    const std::string kNotGray = "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";
    CKorvane& missing = Start("[trans type=2 rule=missing time=10]\n[stop]\n");
    RunTo(missing, 1);
    // Errors are logged as "file(line): " then the tag with its attributes quoted, then the
    // message; the failed tag starts no wait.
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): [trans type=\"2\" rule=\"missing\" time=\"10\"] " + kUnreadable));
    EXPECT_EQ(missing.GetState(), EState::Stopped);

    const size_t first = Lines().size();
    CKorvane& colour = Start("[trans type=2 rule=colour time=10]\n[stop]\n");
    RunTo(colour, 1);
    EXPECT_THAT(After(first), ElementsAre("main.iet(1): [trans type=\"2\" rule=\"colour\" time=\"10\"] " + kNotGray));
    EXPECT_FALSE(colour.Stage()->IsTransitionRunning());
}

TEST_F(CTransitionTagsTest, WindowButtonFinishesEvenAnUninterruptibleTransition) {
    CKorvane& engine = Start("[setonwindowbutton label=button call=1]\n" + std::string(kLayerA) +
                             "[trans type=1 time=100000 input=0]\n[stop]\n*button\n[return]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::Waiting);
    // The window button jumps to *button even with input=0, and the transition is finished and
    // committed first.
    EXPECT_TRUE(engine.OfferWindowButton(2));
    EXPECT_FALSE(engine.Stage()->IsTransitionRunning());
    EXPECT_TRUE(IsShown(engine, "a"));
    // Finishing via the window button does not count as a click skip.
    EXPECT_NE(Variable(engine, "s.clickskip"), "1");
}

// ---- lyedit

TEST_F(CTransitionTagsTest, LayerEditOfASharedImageLeavesTheOtherLayerAlone) {
    WriteImage("pic.png", 2, 2, ISurface::kPixelBits32Alpha, 0xFFC86432u);
    // Both layers load the same file; editing a must not alter b.
    CKorvane& engine = Start("[lyc id=a file=pic]\n[lyc id=b file=pic]\n[lyedit id=a mode=gray]\n[stop]\n");
    RunTo(engine, 1);
    EXPECT_THAT(Lines(), IsEmpty());
    const std::shared_ptr<ISurface> a = Layer(engine, "a")->GetImage();
    const std::shared_ptr<ISurface> b = Layer(engine, "b")->GetImage();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The edited layer ends up with its own surface, separate from b's.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetPixel({1, 1}), 0xFF7C7C7C);  // grey level 124 of R 200, G 100, B 50
    EXPECT_EQ(b->GetPixel({1, 1}), 0xFFC86432);
    // The grey filter keeps the pixel format unchanged.
    EXPECT_EQ(a->GetPixelBits(), b->GetPixelBits());
}

TEST_F(CTransitionTagsTest, LayerEditFiltersAPrivateImageInPlace) {
    struct SCase {
        std::string tag;
        int64_t expected;
    };
    // Each case starts from the red kLayerA pixel 0xFFFF0000 and reads pixel (0, 0).
    const SCase cases[] = {
        {"[lyedit id=a mode=negative]", 0xFF00FFFF},
        {"[lyedit id=a mode=add color=000080]", 0xFFFF0080},  // six digits: opaque, alpha saturates
        {"[lyedit id=a mode=multiply color=808080]", 0xFF7F0000},  // 255 × 128 >> 8
        {"[lyedit id=a mode=unknown]", 0xFFFF0000},
        {"[lyedit id=a mode=blend file=blue left=2 top=2]", 0xFFFF0000},
    };
    WriteImage("blue.png", 2, 2, ISurface::kPixelBits32Opaque, 0xFF0000FFu);  // opaque: copied as is
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tag);
        CKorvane& engine = Start(std::string(kLayerA) + c.tag + "\n[stop]\n");
        const size_t first = Lines().size();
        RunTo(engine, 1);
        EXPECT_THAT(After(first), IsEmpty());
        EXPECT_EQ(Layer(engine, "a")->GetImage()->GetPixel({0, 0}), c.expected);
    }
    // The blend lands at (left, top), clipped to the image.
    CKorvane& engine = Start(std::string(kLayerA) + "[lyedit id=a mode=blend file=blue left=3 top=-1]\n[stop]\n");
    RunTo(engine, 1);
    const std::shared_ptr<ISurface> image = Layer(engine, "a")->GetImage();
    EXPECT_EQ(image->GetPixel({3, 0}), 0xFF0000FF);
    EXPECT_EQ(image->GetPixel({2, 0}), 0xFFFF0000);
    EXPECT_EQ(image->GetPixel({3, 1}), 0xFFFF0000);
}

TEST_F(CTransitionTagsTest, LayerEditReportsItsFailures) {
    // The three reports: no such layer, a layer with no surface, and a file that is missing or in
    // an unsupported format.
    const std::string kLayer = "指定されたレイヤーが見つかりません。";
    const std::string kSurface = "このレイヤーにはサーフェイスがありません。";
    const std::string kFile = "指定されたファイルは見つからないか、非対応形式です。";
    struct SCase {
        std::string tag;
        std::string error;
    };
    const SCase cases[] = {
        {"[lyedit id=nothere mode=gray]", "[lyedit id=\"nothere\" mode=\"gray\"] " + kLayer},
        {"[lyedit id=g mode=gray]", "[lyedit id=\"g\" mode=\"gray\"] " + kSurface},
        {"[lyedit id=a mode=blend file=missing]", "[lyedit id=\"a\" mode=\"blend\" file=\"missing\"] " + kFile},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tag);
        // Creating g.x makes a node g with no surface of its own, which the second case edits.
        CKorvane& engine = Start("[lyc id=g.x width=1 height=1 color=0]\n" + std::string(kLayerA) + c.tag + "\n[stop]\n");
        const size_t first = Lines().size();
        RunTo(engine, 1);
        EXPECT_THAT(After(first), ElementsAre("main.iet(3): " + c.error));
        // Every failed edit leaves layer a's red pixel untouched.
        EXPECT_EQ(Layer(engine, "a")->GetImage()->GetPixel({0, 0}), 0xFFFF0000);
    }
}

}  // namespace
}  // namespace korvane
