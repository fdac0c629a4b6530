// CFps: which frames render and how long the pacer waits.
#include "app/fps.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace korvane {
namespace {

// A clock the test moves by hand; SleepMs records the wait and moves time
// on by it plus a chosen oversleep.
class CManualClock final : public IClock {
public:
    uint32_t NowMs() const override { return m_now; }
    void SleepMs(uint32_t ms) override {
        m_sleeps.push_back(ms);
        m_now += ms + m_oversleep;
    }
    uint32_t m_now = 1000;
    uint32_t m_oversleep = 0;
    std::vector<uint32_t> m_sleeps;
};

TEST(CFps, FirstFrameRendersAtOnceThenWaitsTheInterval) {
    CManualClock clock;
    CFps fps(clock);
    EXPECT_TRUE(fps.Tick());
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 4;  // the frame took 4 ms: 12.67 ms are left
    EXPECT_TRUE(fps.Tick());
    ASSERT_EQ(clock.m_sleeps.size(), 1u);
    EXPECT_EQ(clock.m_sleeps[0], 12u);
    EXPECT_NEAR(fps.GetCarry(), 0.6667f, 1e-3f);
    EXPECT_EQ(fps.GetCurrentTime(), 1016u);
}

TEST(CFps, CarryKeepsSixtyFramesASecond) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    for (int frame = 0; frame < 60; ++frame) {
        clock.m_now += 2;  // work per frame
        EXPECT_TRUE(fps.Tick());
    }
    // 60 intervals of 16.67 ms after the first frame, within the 1 ms the
    // carry may still hold.
    EXPECT_NEAR(double(clock.m_now - 1000), 1000.0, 1.0);
}

TEST(CFps, OversleepIsTakenFromTheNextFrame) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_oversleep = 3;
    fps.Tick();                               // wants 16, sleeps 19
    EXPECT_NEAR(fps.GetCarry(), -2.333f, 1e-3f);  // 16.667 - 19
    clock.m_oversleep = 0;
    fps.Tick();  // due in 16.667 - 2.333 = 14.33
    EXPECT_EQ(clock.m_sleeps.back(), 14u);
}

TEST(CFps, LessThanAMillisecondLeftRendersWithoutSleeping) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_now += 16;  // 0.667 ms left
    EXPECT_TRUE(fps.Tick());
    EXPECT_TRUE(clock.m_sleeps.empty());
    EXPECT_NEAR(fps.GetCarry(), 0.6667f, 1e-3f);
}

TEST(CFps, LateFramesSkipRenderingUntilCaughtUp) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_now += 40;  // 2.4 frames late
    EXPECT_FALSE(fps.Tick());
    EXPECT_TRUE(fps.IsSkipRender());
    clock.m_now += 1;  // 41 ms since the mark, two frames are due by 33.3
    EXPECT_FALSE(fps.Tick());
    clock.m_now += 1;  // 42 ms: three intervals are 50 ms, 8 ms to wait
    EXPECT_TRUE(fps.Tick());
    EXPECT_FALSE(fps.IsSkipRender());
    ASSERT_EQ(clock.m_sleeps.size(), 1u);
    EXPECT_EQ(clock.m_sleeps[0], 8u);
}

TEST(CFps, AStallOfASecondRestartsThePace) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_now += 300;
    EXPECT_FALSE(fps.Tick());
    clock.m_now += 700;  // a second since the mark
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(fps.GetCarry(), 0.0f);
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 6;
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(clock.m_sleeps.back(), 10u);
}

TEST(CFps, NoWaitRunsFramesBackToBack) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    fps.SetNoWait(true);
    for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(fps.Tick());
    EXPECT_TRUE(clock.m_sleeps.empty());
    // Leaving no-wait starts a fresh schedule at the next frame.
    fps.SetNoWait(false);
    EXPECT_TRUE(fps.Tick());
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 1;
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(clock.m_sleeps.back(), 15u);
}

TEST(CFps, ZeroFramesPerSecondMeansSixty) {
    CManualClock clock;
    CFps fps(clock, 0);
    fps.Tick();
    fps.Tick();
    EXPECT_EQ(clock.m_sleeps.back(), 16u);
}

}  // namespace
}  // namespace korvane
