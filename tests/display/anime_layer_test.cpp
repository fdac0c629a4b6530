// CAnimationLayer: which frame shows at which time, loops, the end marker and cloning.
#include "display/anime_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/animation_clock.h"
#include "display/image_layer.h"
#include "display_test_support.h"

namespace korvane {

namespace {

using test::SolidImage;
using test::SSoftwareTarget;

// Frames are single-colour layers drawn by a 64 by 48 software renderer. m_frames holds the
// current test's frames, so ShownAt can map the shown frame back to its index.
class CAnimationLayerTest : public testing::Test {
protected:
    std::shared_ptr<IDisplayObject> Frame(uint32_t colour, int width = 8, int height = 6) {
        auto layer = std::make_shared<CLayer>(m_context);
        layer->SetImage(SolidImage(width, height, ISurface::kPixelBits32Opaque, colour));
        return layer;
    }

    // Frames at 0, 100 and 200 ms; the end marker at 300 when `loop` is given.
    std::shared_ptr<CAnimationLayer> ThreeFrames(std::optional<int32_t> loop) {
        auto animation = std::make_shared<CAnimationLayer>();
        m_frames = {Frame(0xFF0000), Frame(0x00FF00), Frame(0x0000FF)};
        animation->Reset(m_frames[0]);
        animation->SetFrame(m_frames[1], 100);
        animation->SetFrame(m_frames[2], 200);
        if (loop) {
            // A null frame at 300 ms is the end marker. Reaching it starts the timeline again
            // while loops remain.
            animation->SetFrame(nullptr, 300);
            animation->SetLoop(*loop);
        }
        return animation;
    }

    // The index of the frame shown at clock time `now`.
    int ShownAt(const CAnimationLayer& animation, uint32_t now) {
        // Sets the animation clock to `now` only for this scope, moves the timeline forward, then
        // looks up the index. The result is -1 when the shown object is none of m_frames.
        CAnimationClockScope clock(now);
        animation.UpdateFrame();
        for (size_t i = 0; i < m_frames.size(); ++i) {
            if (animation.GetCurrentFrame() == m_frames[i]) return int(i);
        }
        return -1;
    }

    SSoftwareTarget m_target{64, 48};
    std::shared_ptr<CDisplayContext> m_context = std::make_shared<CDisplayContext>(m_target.renderer);
    std::vector<std::shared_ptr<IDisplayObject>> m_frames;
};

// The first pass shows frames 0, 1 and 2 from 1000 to 1299. The marker at 1300 uses the single
// loop, so 1300 to 1599 shows them again. After that no loop is left, frame 2 stays, and GetLoop
// reads 0.
TEST_F(CAnimationLayerTest, LoopOnceShowsEachFrameTwiceThenStaysOnTheLast) {
    auto animation = ThreeFrames(1);
    // The clock starts at the first update (1000 here).
    struct {
        uint32_t at;
        int frame;
    } expected[] = {{1000, 0}, {1099, 0}, {1100, 1}, {1250, 2}, {1300, 0}, {1399, 0},
                    {1400, 1}, {1500, 2}, {1600, 2}, {2000, 2}, {90000, 2}};
    for (const auto& step : expected) EXPECT_EQ(ShownAt(*animation, step.at), step.frame) << step.at;
    EXPECT_EQ(animation->GetLoop(), 0);
}

// A loop count of -1 never runs out. One pass lasts 300 ms, so 3,000,150 ms is 10,000 passes plus
// 150 ms, which lands on frame 1; 250 ms lands on frame 2.
TEST_F(CAnimationLayerTest, EndlessLoopCatchesUpOverALongPause) {
    auto animation = ThreeFrames(-1);
    EXPECT_EQ(ShownAt(*animation, 1000), 0);
    // 3,000,150 ms later: 10,000 loops and 150 ms into the next.
    EXPECT_EQ(ShownAt(*animation, 1000 + 3000150), 1);
    EXPECT_EQ(ShownAt(*animation, 1000 + 3000250), 2);
    EXPECT_EQ(animation->GetLoop(), -1);
}

// A 5000 ms jump uses both loops at once. After that the last frame holds and the count is 0.
TEST_F(CAnimationLayerTest, LoopCountLimitsTheCatchUp) {
    auto animation = ThreeFrames(2);
    EXPECT_EQ(ShownAt(*animation, 1000), 0);
    EXPECT_EQ(ShownAt(*animation, 1000 + 5000), 2);  // two loops used, then the last frame stays
    EXPECT_EQ(animation->GetLoop(), 0);
}

// With no marker the first update, at 500, starts the clock. At 750 the timeline is 250 ms in, so
// frame 2 shows and stays for good.
TEST_F(CAnimationLayerTest, WithoutAnEndMarkerTheLastFrameStays) {
    auto animation = ThreeFrames(std::nullopt);
    EXPECT_EQ(ShownAt(*animation, 500), 0);
    EXPECT_EQ(ShownAt(*animation, 750), 2);
    EXPECT_EQ(ShownAt(*animation, 100000), 2);
    EXPECT_FALSE(animation->HasNextFrame());
}

// A frame at time 0 adds no key, leaving one frame and no next frame. Adding it at 50 makes a
// second key; the clock started at 500, so it shows from 550.
TEST_F(CAnimationLayerTest, TimeZeroAddsNothingAndLaterFramesJoinAsTheClockPasses) {
    auto animation = std::make_shared<CAnimationLayer>();
    m_frames = {Frame(0xFF0000), Frame(0x00FF00)};
    animation->Reset(m_frames[0]);
    animation->SetFrame(m_frames[1], 0);
    EXPECT_EQ(animation->GetFrames().size(), 1u);
    EXPECT_FALSE(animation->HasNextFrame());
    EXPECT_EQ(ShownAt(*animation, 500), 0);
    animation->SetFrame(m_frames[1], 50);
    EXPECT_TRUE(animation->HasNextFrame());
    EXPECT_EQ(ShownAt(*animation, 549), 0);
    EXPECT_EQ(ShownAt(*animation, 550), 1);
}

// The size is taken from the frame given to Reset, not from later, larger frames. With no frame,
// both width and height are 0.
TEST_F(CAnimationLayerTest, SizeIsTheFirstFrames) {
    auto animation = std::make_shared<CAnimationLayer>();
    EXPECT_EQ(animation->GetWidth(), 0);
    animation->Reset(Frame(0xFF0000, 12, 7));
    animation->SetFrame(Frame(0x00FF00, 30, 30), 10);
    EXPECT_EQ(animation->GetWidth(), 12);
    EXPECT_EQ(animation->GetHeight(), 7);
}

// Reading the dirty flags moves the timeline to the current clock time. At 1100 the content is
// dirty and frame 1 is current without any render.
TEST_F(CAnimationLayerTest, DirtinessChecksAdvanceTheTimeline) {
    auto animation = ThreeFrames(std::nullopt);
    {
        CAnimationClockScope clock(1000);
        EXPECT_NE(animation->GetDirty() & kDirtyContent, 0) << "a new animation is to be drawn";
        animation->Render(CMatrix2D(), 1.0f);
        animation->ClearDirty();
        EXPECT_EQ(animation->GetDirty() & kDirtyContent, 0) << "nothing changed since";
    }
    CAnimationClockScope later(1100);
    EXPECT_NE(animation->GetDirty() & kDirtyContent, 0) << "the next frame is due";
    EXPECT_EQ(animation->GetCurrentFrame(), m_frames[1]);
}

// Clone(true) shares the frame objects and keeps the position. It also keeps the current key 100
// reached at 1150, the start time of 1000 and the loop count. Clone(false) has no frames.
TEST_F(CAnimationLayerTest, CloneSharesTheFramesAndCopiesTheClock) {
    auto animation = ThreeFrames(3);
    ShownAt(*animation, 1000);
    ShownAt(*animation, 1150);
    animation->SetLeft(20);
    auto clone = std::dynamic_pointer_cast<CAnimationLayer>(animation->Clone(true));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetLeft(), 20);
    EXPECT_EQ(clone->GetFrames().at(100), m_frames[1]);
    EXPECT_EQ(clone->GetCurrentKey(), 100u);
    EXPECT_EQ(clone->GetStartTime(), 1000u);
    EXPECT_EQ(clone->GetLoop(), 3);
    auto empty = std::dynamic_pointer_cast<CAnimationLayer>(animation->Clone(false));
    EXPECT_TRUE(empty->GetFrames().empty());
}

// The 8 by 6 red frame at (10,5) covers x 10 to 17 and y 5 to 10. So (17,10) is red and (18,5)
// keeps the cleared value 0.
TEST_F(CAnimationLayerTest, DrawsTheCurrentFrameWhereTheLayerIs) {
    auto animation = ThreeFrames(std::nullopt);
    animation->SetLeft(10);
    animation->SetTop(5);
    CAnimationClockScope clock(1000);
    m_target.renderer->Clear();
    animation->Render(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_target.Rgb(10, 5), 0xFF0000u);
    EXPECT_EQ(m_target.Rgb(17, 10), 0xFF0000u);
    EXPECT_EQ(m_target.Rgb(18, 5), 0u);
}

}  // namespace

}  // namespace korvane
