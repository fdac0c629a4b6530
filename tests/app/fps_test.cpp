// CFps: which frames render and how long the pacer waits.
#include "app/fps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

TEST(CFps, LateByLessThanAFrameSkipsTheRenderAndKeepsTheSchedule) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_now += 20;  // 3.3 ms behind the first deadline
    EXPECT_FALSE(fps.Tick());
    EXPECT_TRUE(fps.IsSkipRender());
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 2;  // 22 ms since the mark: the second deadline is 33.3
    EXPECT_TRUE(fps.Tick());
    EXPECT_FALSE(fps.IsSkipRender());
    ASSERT_EQ(clock.m_sleeps.size(), 1u);
    EXPECT_EQ(clock.m_sleeps[0], 11u);
}

TEST(CFps, LateByMoreThanAFrameRendersAndRestartsTheSchedule) {
    // A frame behind or more is forgiven, however long: the schedule starts
    // again from now instead of carrying the debt into later deadlines.
    for (uint32_t late : {34u, 40u, 300u, 999u, 1000u, 5000u}) {
        CManualClock clock;
        CFps fps(clock);
        fps.Tick();
        clock.m_now += late;
        EXPECT_TRUE(fps.Tick()) << late;
        EXPECT_EQ(fps.GetCarry(), 0.0f) << late;
        EXPECT_TRUE(clock.m_sleeps.empty()) << late;
        clock.m_now += 6;  // the next deadline is one interval after now
        EXPECT_TRUE(fps.Tick()) << late;
        ASSERT_EQ(clock.m_sleeps.size(), 1u) << late;
        EXPECT_EQ(clock.m_sleeps[0], 10u) << late;
    }
}

TEST(CFps, SkipsAtMostAFewRendersInARow) {
    // 17 ms frames fall behind the 16.67 ms schedule by a third of a
    // millisecond each, so every frame is late by less than a frame until
    // the 50th: only the limit on skipped renders makes any of them render.
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    for (int frame = 1; frame < 50; ++frame) {
        clock.m_now += 17;
        EXPECT_EQ(fps.Tick(), frame % (CFps::kMaxSkippedRenders + 1) == 0) << frame;
    }
    EXPECT_TRUE(clock.m_sleeps.empty());
}

TEST(CFps, FramesThatAlwaysOverrunStillRenderSteadily) {
    struct SCase {
        uint32_t updateMs;  // every frame
        uint32_t renderMs;  // added when the frame renders
    };
    const SCase cases[] = {{17, 0}, {20, 0}, {25, 0}, {2, 18}, {10, 10}, {5, 30}, {16, 40}, {40, 0}, {120, 0}};
    for (SCase c : cases) {
        CManualClock clock;
        CFps fps(clock);
        int rendered = 0;
        int skippedInARow = 0;
        int longestSkipRun = 0;
        uint32_t lastRender = clock.m_now;
        uint32_t longestGap = 0;
        for (int frame = 0; frame < 600; ++frame) {
            const bool render = fps.Tick();
            if (render) {
                ++rendered;
                longestGap = std::max(longestGap, fps.GetCurrentTime() - lastRender);
                lastRender = fps.GetCurrentTime();
                skippedInARow = 0;
            } else {
                longestSkipRun = std::max(longestSkipRun, ++skippedInARow);
            }
            clock.m_now += c.updateMs + (render ? c.renderMs : 0);
        }
        const std::string label = std::to_string(c.updateMs) + "+" + std::to_string(c.renderMs);
        EXPECT_LE(longestSkipRun, CFps::kMaxSkippedRenders) << label;
        EXPECT_GE(rendered, 600 / (CFps::kMaxSkippedRenders + 1)) << label;
        // The longest time without a picture: the gap limit plus one frame.
        EXPECT_LE(longestGap, CFps::kMaxRenderGapMs + c.updateMs + c.renderMs) << label;
        // When skipping every other render makes two frames fit in two
        // intervals, the updates keep 60 per second.
        if (2 * c.updateMs + c.renderMs < 33) {
            EXPECT_NEAR(double(clock.m_now - 1000), 600 * 1000.0 / 60, 20.0) << label;
        } else {
            EXPECT_TRUE(clock.m_sleeps.empty()) << label;  // behind: nothing waits
        }
    }
}

TEST(CFps, AStallOfASecondRestartsThePace) {
    // Frames of 16.75 ms on average stay less than a frame behind the
    // schedule for more than a second; at a second the schedule restarts.
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    const uint32_t steps[] = {17, 17, 17, 16};
    for (int frame = 0; clock.m_now + steps[frame % 4] - 1000 < 1000; ++frame) {
        clock.m_now += steps[frame % 4];
        fps.Tick();
    }
    EXPECT_GT(fps.GetCarry(), 900.0f);  // the schedule never moved
    clock.m_now = 2000;
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(fps.GetCarry(), 0.0f);
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 6;
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(clock.m_sleeps.back(), 10u);
}

TEST(CFps, AFrameThatCatchesUpRendersAgain) {
    // Two renders skipped while behind; a quick frame catches up and waits.
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    clock.m_now += 20;  // 3.3 ms behind
    EXPECT_FALSE(fps.Tick());
    clock.m_now += 20;  // 40 ms since the mark, second deadline at 33.3
    EXPECT_FALSE(fps.Tick());
    clock.m_now += 1;  // 41 ms: the third deadline is 50
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(clock.m_sleeps.back(), 9u);
}

TEST(CFps, NoWaitRunsFramesBackToBack) {
    CManualClock clock;
    CFps fps(clock);
    fps.Tick();
    fps.SetNoWait(true);
    for (int frame = 0; frame < 5; ++frame) {
        clock.m_now += 20;  // more than an interval: each of these renders
        EXPECT_TRUE(fps.Tick());
    }
    EXPECT_TRUE(clock.m_sleeps.empty());
    // Leaving no-wait starts a fresh schedule at the next frame.
    fps.SetNoWait(false);
    EXPECT_TRUE(fps.Tick());
    EXPECT_TRUE(clock.m_sleeps.empty());
    clock.m_now += 1;
    EXPECT_TRUE(fps.Tick());
    EXPECT_EQ(clock.m_sleeps.back(), 15u);
}

TEST(CFps, NoWaitRendersAtMostOncePerInterval) {
    // Skipping runs quick frames back to back; pictures are shown about once
    // per display refresh, however quick the frames are.
    for (uint32_t frameMs : {0u, 1u, 3u, 7u, 15u, 16u}) {
        CManualClock clock;
        CFps fps(clock);
        fps.SetNoWait(true);
        EXPECT_TRUE(fps.Tick()) << frameMs;
        uint32_t lastRender = clock.m_now;
        int rendered = 1;
        for (int frame = 0; frame < 200; ++frame) {
            clock.m_now += frameMs;
            if (!fps.Tick()) continue;
            ++rendered;
            EXPECT_GE(clock.m_now - lastRender, 16u) << frameMs;
            EXPECT_LT(clock.m_now - lastRender, 16u + frameMs + 1) << frameMs;
            lastRender = clock.m_now;
        }
        EXPECT_TRUE(clock.m_sleeps.empty()) << frameMs;
        if (frameMs == 0) {
            EXPECT_EQ(rendered, 1);
        }
        if (frameMs == 16) {
            EXPECT_EQ(rendered, 201);
        }
    }
}

TEST(CFps, SimulatedClockRendersEveryFrameWithoutWaiting) {
    CManualClock clock;
    CFps fps(clock);
    fps.SetSimulated(true);
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_TRUE(fps.Tick());
        clock.m_now += frame % 2;  // the clock barely moves
    }
    EXPECT_TRUE(clock.m_sleeps.empty());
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
