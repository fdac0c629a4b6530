// Tests of TTween: start, delay, loops with carry, yoyo, finish, stop, int values.
#include "display/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace korvane {
namespace {

// Records every value a tween writes and how often its completion ran.
template <class T>
struct CProbe {
    // Each value the setter receives is appended in order. Last reads the newest one and may only
    // be called after at least one write.
    std::vector<T> values;
    int completions = 0;

    // Both lambdas capture the probe by pointer, so the probe must outlive every tween using them.
    typename TTween<T>::CSetter Setter() {
        return [this](T v) { values.push_back(v); };
    }
    typename TTween<T>::CCompletion Completion() {
        return [this] { ++completions; };
    }
    T Last() const { return values.back(); }
};

// Builds a float tween whose setter and completion both report to the given probe.
std::unique_ptr<TTween<float>> MakeFloat(CProbe<float>& probe, double from, double to, int duration) {
    auto tween = std::make_unique<TTween<float>>(probe.Setter(), from, to, duration);
    tween->SetCompletion(probe.Completion());
    return tween;
}

// The first Advance sets the start to `now` (5000) and the end to 5000 + 1000, then writes `from`.
// At 5250 the value is 250 / 1000 = 0.25. At 5999 it is 0.999. The frame at 6000 writes 1,
// completes and returns true.
TEST(TTween, FirstAdvanceHoldsFromThenRunsToTheEnd) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 1, 1000);
    EXPECT_EQ(tween->GetStartTime(), 0u);

    EXPECT_FALSE(tween->Advance(5000));
    EXPECT_EQ(probe.Last(), 0.0f);
    EXPECT_EQ(tween->GetStartTime(), 5000u);
    EXPECT_EQ(tween->GetEndTime(), 6000u);

    EXPECT_FALSE(tween->Advance(5250));
    EXPECT_FLOAT_EQ(probe.Last(), 0.25f);
    EXPECT_FALSE(tween->Advance(5999));
    EXPECT_FLOAT_EQ(probe.Last(), 0.999f);
    EXPECT_EQ(probe.completions, 0);

    EXPECT_TRUE(tween->Advance(6000));
    EXPECT_EQ(probe.Last(), 1.0f);
    EXPECT_EQ(probe.completions, 1);
    EXPECT_TRUE(tween->IsFinished());

    // A finished tween writes nothing more and completes only once.
    size_t written = probe.values.size();
    EXPECT_TRUE(tween->Advance(7000));
    EXPECT_EQ(probe.values.size(), written);
    EXPECT_EQ(probe.completions, 1);
}

// The first frame fixes the run at 1000..1100. The frame at 5000 is past the end, so it writes 20
// and completes in one step.
TEST(TTween, LateFirstFrameAfterTheEndJumpsToTheEnd) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 10, 20, 100);
    ASSERT_FALSE(tween->Advance(1000));
    EXPECT_TRUE(tween->Advance(5000));
    EXPECT_EQ(probe.Last(), 20.0f);
    EXPECT_EQ(probe.completions, 1);
}

// Delay 500 seen first at 1000 puts the start at 1500, and until then `from` is written. At 1750
// the value is 100 + 100 * 250 / 1000 = 125. The end falls at 1500 + 1000 = 2500.
TEST(TTween, DelayHoldsTheStartValue) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 100, 200, 1000);
    tween->SetDelay(500);
    for (uint32_t now : {1000u, 1001u, 1250u, 1499u, 1500u}) {
        EXPECT_FALSE(tween->Advance(now)) << now;
        EXPECT_EQ(probe.Last(), 100.0f) << now;
    }
    EXPECT_EQ(tween->GetStartTime(), 1500u);
    EXPECT_FALSE(tween->Advance(1750));
    EXPECT_FLOAT_EQ(probe.Last(), 125.0f);
    EXPECT_FALSE(tween->Advance(2499));
    EXPECT_TRUE(tween->Advance(2500));
    EXPECT_EQ(probe.Last(), 200.0f);
}

// With no duration, the first frame writes `from` and returns false. Any later frame writes `to`
// and completes.
TEST(TTween, ZeroDurationEndsAtTheFirstFrameAfterTheStart) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 3, 7, 0);
    EXPECT_FALSE(tween->Advance(1000));
    EXPECT_EQ(probe.Last(), 3.0f);
    EXPECT_TRUE(tween->Advance(1016));
    EXPECT_EQ(probe.Last(), 7.0f);
    EXPECT_EQ(probe.completions, 1);
}

TEST(TTween, EaseShapesTheValue) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 100, 200);
    tween->SetEase(1);  // in quad: c·(t/d)²
    tween->Advance(1000);
    tween->Advance(1050);
    // At 50 of 200 ms, 100 * (50 / 200)² = 6.25. At 100 ms, 100 * 0.25 = 25.
    EXPECT_FLOAT_EQ(probe.Last(), 6.25f);
    tween->Advance(1100);
    EXPECT_FLOAT_EQ(probe.Last(), 25.0f);
}

// A repeat that comes less than one duration late starts at the due time 1100. At 1130 it is thus
// 30 ms in, giving 100 * 30 / 100 = 30. From 100 ms late, as at 1200 or 1450, it starts fresh at
// the frame. Loop count 1 gives two runs.
TEST(TTween, LoopRepeatsAndCarriesLateness) {
    struct CCase {
        uint32_t repeatFrame;  // first frame at or after the end of run one
        uint32_t nextStart;
        float valueThen;
    };
    // Run one is 1000..1100. Due 30 ms late, the repeat starts 30 ms in the
    // past; 99 ms late still carries; 100 ms or more restarts at the frame.
    const CCase cases[] = {
        {1100, 1100, 0.0f},
        {1130, 1100, 30.0f},
        {1199, 1100, 99.0f},
        {1200, 1200, 0.0f},
        {1450, 1450, 0.0f},
    };
    for (const CCase& c : cases) {
        CProbe<float> probe;
        auto tween = MakeFloat(probe, 0, 100, 100);
        tween->SetLoopCount(1);
        ASSERT_FALSE(tween->Advance(1000));
        EXPECT_FALSE(tween->Advance(c.repeatFrame)) << c.repeatFrame;
        EXPECT_EQ(tween->GetStartTime(), c.nextStart) << c.repeatFrame;
        EXPECT_EQ(tween->GetEndTime(), c.nextStart + 100) << c.repeatFrame;
        EXPECT_FLOAT_EQ(probe.Last(), c.valueThen) << c.repeatFrame;
        EXPECT_EQ(tween->GetLoopCount(), 0) << c.repeatFrame;
        EXPECT_EQ(probe.completions, 0) << c.repeatFrame;
        // The last run ends the tween on the end value.
        EXPECT_TRUE(tween->Advance(c.nextStart + 100)) << c.repeatFrame;
        EXPECT_EQ(probe.Last(), 100.0f) << c.repeatFrame;
        EXPECT_EQ(probe.completions, 1) << c.repeatFrame;
    }
}

// Loop count 2 gives three runs. Each pause is measured from the due time, not from the frame:
// 1100 + 50 = 1150, and the second run ends at 1250, so 1250 + 50 = 1300. The third run ends at
// 1400.
TEST(TTween, LoopDelayHoldsTheStartBeforeEachRepeat) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 100, 100);
    tween->SetLoopCount(2);
    tween->SetLoopDelay(50);
    tween->Advance(1000);
    // Due at 1100, seen 10 ms late: the pause still ends 50 ms after 1100.
    EXPECT_FALSE(tween->Advance(1110));
    EXPECT_EQ(tween->GetStartTime(), 1150u);
    EXPECT_EQ(probe.Last(), 0.0f);
    EXPECT_FALSE(tween->Advance(1149));
    EXPECT_EQ(probe.Last(), 0.0f);
    EXPECT_FALSE(tween->Advance(1175));
    EXPECT_FLOAT_EQ(probe.Last(), 25.0f);
    EXPECT_FALSE(tween->Advance(1250));
    EXPECT_EQ(tween->GetStartTime(), 1300u);
    EXPECT_EQ(tween->GetLoopCount(), 0);
    EXPECT_FALSE(tween->Advance(1399));
    EXPECT_TRUE(tween->Advance(1400));
    EXPECT_EQ(probe.completions, 1);
}

// Roughly 1100 frames over 190 runs. The count stays at kForever and the completion never runs.
TEST(TTween, EndlessLoopNeverFinishes) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 1, 100);
    tween->SetLoopCount(TTween<float>::kForever);
    for (uint32_t now = 1000; now < 20000; now += 17) EXPECT_FALSE(tween->Advance(now));
    EXPECT_EQ(tween->GetLoopCount(), TTween<float>::kForever);
    EXPECT_EQ(probe.completions, 0);
    // Loops never reverse.
    EXPECT_EQ(tween->GetFrom(), 0.0);
    EXPECT_EQ(tween->GetYoyoPhase(), 0);
}

// At 1100 the run reverses: from and to swap to 100 and 0, phase becomes 1, the count drops to 0,
// and 100 is written. At 1175 the value is 100 - 100 * 75 / 100 = 25. The frame at 1200 writes 0
// and completes.
TEST(TTween, YoyoRunsBackAndEndsOnTheStartValue) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 100, 100);
    tween->SetYoyoCount(1);
    tween->Advance(1000);
    tween->Advance(1050);
    EXPECT_FLOAT_EQ(probe.Last(), 50.0f);

    EXPECT_FALSE(tween->Advance(1100));  // reversal exactly on time
    EXPECT_EQ(tween->GetYoyoPhase(), 1);
    EXPECT_EQ(tween->GetYoyoCount(), 0);
    EXPECT_EQ(tween->GetFrom(), 100.0);
    EXPECT_EQ(tween->GetTo(), 0.0);
    EXPECT_EQ(probe.Last(), 100.0f);

    EXPECT_FALSE(tween->Advance(1175));
    EXPECT_FLOAT_EQ(probe.Last(), 25.0f);
    EXPECT_TRUE(tween->Advance(1200));
    EXPECT_EQ(probe.Last(), 0.0f);
    EXPECT_EQ(probe.completions, 1);
}

// The loop's repeat takes 1100..1200 first. The yoyo then reverses for 1200..1300 and ends on the
// start value, 0.
TEST(TTween, LoopTakesPrecedenceOverYoyo) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 100, 100);
    tween->SetLoopCount(1);
    tween->SetYoyoCount(1);
    tween->Advance(1000);
    tween->Advance(1100);  // the loop repeats; no reversal yet
    EXPECT_EQ(tween->GetYoyoPhase(), 0);
    EXPECT_EQ(tween->GetYoyoCount(), 1);
    tween->Advance(1200);  // now the yoyo reverses
    EXPECT_EQ(tween->GetYoyoPhase(), 1);
    EXPECT_TRUE(tween->Advance(1300));
    EXPECT_EQ(probe.Last(), 0.0f);
}

// Each run lasts 500 ms. Halfway through, the value is 0.25 in either direction. At 400 ms it is
// 0.4 going forward, and 0.5 - 0.5 * 0.8 = 0.1 going back.
TEST(TTween, EndlessYoyoAlternatesDirection) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 0.5, 500);
    tween->SetYoyoCount(TTween<float>::kForever);
    tween->Advance(1000);
    const float expected[] = {0.25f, 0.25f, 0.25f};
    const uint8_t phases[] = {0, 1, 0};
    for (int run = 0; run < 3; ++run) {
        uint32_t start = 1000 + 500 * run;
        EXPECT_FALSE(tween->Advance(start + 250)) << run;
        EXPECT_FLOAT_EQ(probe.Last(), expected[run]) << run;
        EXPECT_EQ(tween->GetYoyoPhase(), phases[run]) << run;
        EXPECT_FALSE(tween->Advance(start + 400)) << run;
        EXPECT_FLOAT_EQ(probe.Last(), phases[run] == 0 ? 0.4f : 0.1f) << run;
        EXPECT_FALSE(tween->Advance(start + 500)) << run;
    }
    EXPECT_EQ(tween->GetYoyoCount(), TTween<float>::kForever);
}

// yoyo 2 after one reversal has one reversal left on a run now going 90 to 10, so the end lands on
// 90. A second Finish adds no completion, and any later Advance returns true.
TEST(TTween, FinishJumpsToWhereTheRunsWouldEnd) {
    struct CCase {
        int yoyo;
        int reversalsBefore;  // reversals already run when Finish comes
        float expected;
    };
    // From 10 to 90. An odd number of reversals still to come ends on the
    // current run's start value; an even number on its end value.
    const CCase cases[] = {
        {0, 0, 90.0f}, {1, 0, 10.0f}, {2, 0, 90.0f}, {3, 0, 10.0f},
        {1, 1, 10.0f}, {2, 1, 90.0f}, {-1, 0, 90.0f},
    };
    for (const CCase& c : cases) {
        CProbe<float> probe;
        auto tween = MakeFloat(probe, 10, 90, 100);
        tween->SetYoyoCount(c.yoyo);
        tween->Advance(1000);
        for (int i = 0; i < c.reversalsBefore; ++i) tween->Advance(1100 + 100 * i);
        tween->Finish();
        EXPECT_EQ(probe.Last(), c.expected) << c.yoyo << "/" << c.reversalsBefore;
        EXPECT_EQ(probe.completions, 1);
        EXPECT_TRUE(tween->IsFinished());
        tween->Finish();
        EXPECT_EQ(probe.completions, 1);
        EXPECT_TRUE(tween->Advance(5000));
    }
}

// Despite the delay and no frame yet, Finish makes exactly one write, the end value 2, and
// completes.
TEST(TTween, FinishBeforeTheFirstFrameSetsTheEndValue) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 1, 2, 100);
    tween->SetDelay(1000);
    tween->Finish();
    ASSERT_EQ(probe.values.size(), 1u);
    EXPECT_EQ(probe.Last(), 2.0f);
    EXPECT_EQ(probe.completions, 1);
}

// After Stop, neither Advance nor Finish writes or completes, and Advance reports the tween as
// done.
TEST(TTween, StopLeavesThePropertyAndSkipsTheCompletion) {
    CProbe<float> probe;
    auto tween = MakeFloat(probe, 0, 100, 100);
    tween->Advance(1000);
    tween->Advance(1040);
    size_t written = probe.values.size();
    tween->Stop();
    EXPECT_TRUE(tween->Advance(1060));
    tween->Finish();
    EXPECT_EQ(probe.values.size(), written);
    EXPECT_EQ(probe.completions, 0);
}

TEST(TTween, CompletionMayDropWhatTheSetterHolds) {
    // The completion of a deleting tween may release the last owner of the
    // target; the tween must not touch its setter afterwards.
    auto target = std::make_shared<float>(0.0f);
    std::weak_ptr<float> watch = target;
    auto tween = std::make_unique<TTween<float>>([target](float v) { *target = v; }, 0, 1, 10);
    // The completion destroys the tween that is running it, so Advance may not touch the tween
    // after calling it. The destruction also releases the setter's last reference to `target`.
    tween->SetCompletion([&tween] { tween.reset(); });
    target.reset();
    tween->Advance(100);
    EXPECT_TRUE(tween->Advance(200));
    EXPECT_EQ(tween, nullptr);
    EXPECT_TRUE(watch.expired());
}

// Each value is converted by truncation toward zero, so -2.5 becomes -2.
TEST(TTween, IntTweenTruncatesTowardZero) {
    struct CCase {
        double from, to;
        uint32_t elapsed;
        int expected;
    };
    // Duration 100: value = from + (to - from) * elapsed / 100.
    const CCase cases[] = {
        {0, 10, 25, 2},     // 2.5
        {0, 10, 99, 9},     // 9.9
        {0, -10, 25, -2},   // -2.5 truncates up, not down
        {0, -10, 99, -9},   // -9.9
        {-5, 5, 10, -4},    // -4.0
        {0, 1000, 33, 330},
    };
    for (const CCase& c : cases) {
        CProbe<int> probe;
        TTween<int> tween(probe.Setter(), c.from, c.to, 100);
        tween.Advance(1000);
        tween.Advance(1000 + c.elapsed);
        EXPECT_EQ(probe.Last(), c.expected) << c.from << "->" << c.to << " at " << c.elapsed;
    }
}

TEST(TTween, IntTweenKeepsFractionalEnds) {
    // From and to stay double: a yoyo between 0.5 and 10.5 writes 0 and 10
    // at the ends but keeps the exact values for the curve.
    CProbe<int> probe;
    TTween<int> tween(probe.Setter(), 0.5, 10.5, 100);
    tween.SetYoyoCount(1);
    tween.Advance(1000);
    EXPECT_EQ(probe.Last(), 0);
    tween.Advance(1095);
    EXPECT_EQ(probe.Last(), 10);  // 10.0
    EXPECT_EQ(tween.GetTo(), 10.5);
    tween.Advance(1100);
    EXPECT_EQ(probe.Last(), 10);
    EXPECT_TRUE(tween.Advance(1200));
    EXPECT_EQ(probe.Last(), 0);
}

// Values beyond the int range clamp to its ends, NaN becomes 0, and the remaining values truncate
// toward zero.
TEST(TTween, TruncationSaturatesOutsideTheIntRange) {
    EXPECT_EQ(TruncateTweenValue(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateTweenValue(-1e30), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncateTweenValue(std::nan("")), 0);
    EXPECT_EQ(TruncateTweenValue(-0.999), 0);
    EXPECT_EQ(TruncateTweenValue(2147483646.9), 2147483646);
}

}  // namespace
}  // namespace korvane
