// Tests of CTweenTable: ids, the per-frame advance, staging, stop and finish.
#include "display/tween_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvane {
namespace {

// A float tween writing into `value`, counting its completions.
std::unique_ptr<TTween<float>> Tween(float& value, double from, double to, int duration, int* completions = nullptr) {
    // The completion counter is optional. With nullptr, no completion is set.
    auto tween = std::make_unique<TTween<float>>([&value](float v) { value = v; }, from, to, duration);
    if (completions) tween->SetCompletion([completions] { ++*completions; });
    return tween;
}

// Both zero-duration tweens start at 100 and end in the frame at 200. Id 3 follows instead of
// reusing 1 or 2. Registering nullptr returns 0 and adds nothing, so Count stays 1.
TEST(CTweenTable, IdsStartAtOneAndAreNeverReused) {
    CTweenTable table;
    float value = 0;
    int a = table.Register(Tween(value, 0, 1, 0));
    int b = table.Register(Tween(value, 0, 1, 0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    table.AdvanceAll(100);
    table.AdvanceAll(200);
    EXPECT_FALSE(table.Contains(a));
    EXPECT_FALSE(table.Contains(b));
    EXPECT_EQ(table.Register(Tween(value, 0, 1, 0)), 3);
    EXPECT_EQ(table.Register(nullptr), 0);
    EXPECT_EQ(table.Count(), 1u);
}

// At 1100 the 100 ms tween has reached its end and is gone in that same frame. The 1000 ms tween
// stands at 10 * 100 / 1000 = 1.
TEST(CTweenTable, FinishedTweensLeaveInTheFrameTheyEnd) {
    CTweenTable table;
    float shortValue = 0, longValue = 0;
    int completions = 0;
    int shortId = table.Register(Tween(shortValue, 0, 10, 100, &completions));
    int longId = table.Register(Tween(longValue, 0, 10, 1000));
    table.AdvanceAll(1000);
    table.AdvanceAll(1100);
    EXPECT_EQ(shortValue, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(table.Find(shortId), nullptr);
    EXPECT_NE(table.Find(longId), nullptr);
    EXPECT_FLOAT_EQ(longValue, 1.0f);
}

// The completion registers the second tween while AdvanceAll is running. Find already returns it,
// but its start time stays 0 until the next frame at 1116. At 1166 the value is 5 + 1 * 50 / 100 =
// 5.5.
TEST(CTweenTable, TweenStartedByACompletionRunsFromTheNextFrame) {
    CTweenTable table;
    float first = 0, second = -1;
    int secondId = 0;
    auto tween = Tween(first, 0, 1, 100);
    tween->SetCompletion([&] { secondId = table.Register(Tween(second, 5, 6, 100)); });
    table.Register(std::move(tween));

    table.AdvanceAll(1000);
    table.AdvanceAll(1100);
    ASSERT_NE(secondId, 0);
    EXPECT_NE(table.Find(secondId), nullptr);  // staged tweens are found
    EXPECT_EQ(second, -1.0f);                  // but not advanced yet
    auto* staged = static_cast<TTween<float>*>(table.Find(secondId));
    EXPECT_EQ(staged->GetStartTime(), 0u);

    table.AdvanceAll(1116);
    EXPECT_EQ(second, 5.0f);
    EXPECT_EQ(staged->GetStartTime(), 1116u);
    table.AdvanceAll(1166);
    EXPECT_FLOAT_EQ(second, 5.5f);
}

// After 1100, the 200 first tweens have left and the 200 staged ones make up the count.
TEST(CTweenTable, ManyCompletionsStartingTweensInOneFrame) {
    // Enough registrations during one advance to grow the maps: none of the
    // new tweens may be advanced in that frame, and none may be lost.
    CTweenTable table;
    constexpr int kCount = 200;
    std::vector<float> values(kCount, 0.0f), started(kCount, -1.0f);
    std::vector<int> startedIds(kCount, 0);
    for (int i = 0; i < kCount; ++i) {
        auto tween = Tween(values[i], 0, 1, 100);
        tween->SetCompletion([&, i] { startedIds[i] = table.Register(Tween(started[i], 7, 8, 100)); });
        table.Register(std::move(tween));
    }
    table.AdvanceAll(1000);
    table.AdvanceAll(1100);
    EXPECT_EQ(table.Count(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        auto* tween = static_cast<TTween<float>*>(table.Find(startedIds[i]));
        ASSERT_NE(tween, nullptr) << i;
        EXPECT_EQ(tween->GetStartTime(), 0u) << i;
        EXPECT_EQ(started[i], -1.0f) << i;
    }
    table.AdvanceAll(1116);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(started[i], 7.0f) << i;
}

// At 1100 both tweens are 100 ms into 1000, so each stands at 10. Stop keeps that 10 and skips the
// completion. Finish writes 100 and completes once. Both leave at the AdvanceAll at 1200, and ids
// that have left are ignored.
TEST(CTweenTable, StopAndFinishByIdTakeEffectAtOnceAndLeaveNextFrame) {
    CTweenTable table;
    float stopped = 0, finished = 0;
    int stopCompletions = 0, finishCompletions = 0;
    int stopId = table.Register(Tween(stopped, 0, 100, 1000, &stopCompletions));
    int finishId = table.Register(Tween(finished, 0, 100, 1000, &finishCompletions));
    table.AdvanceAll(1000);
    table.AdvanceAll(1100);

    table.Stop(stopId);
    table.Finish(finishId);
    EXPECT_FLOAT_EQ(stopped, 10.0f);
    EXPECT_EQ(stopCompletions, 0);
    EXPECT_EQ(finished, 100.0f);
    EXPECT_EQ(finishCompletions, 1);

    table.AdvanceAll(1200);
    EXPECT_FLOAT_EQ(stopped, 10.0f);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(finishCompletions, 1);

    // Unknown and finished ids are ignored.
    table.Stop(stopId);
    table.Finish(finishId);
    table.Finish(12345);
    EXPECT_EQ(finishCompletions, 1);
}

// The trigger lasts 50 ms, so it ends at 1050. Its completion finishes the five other tweens
// during that same advance. Only those five count completions, so 5 is the total.
TEST(CTweenTable, CompletionMayFinishOtherTweensDuringTheAdvance) {
    // A completion that finishes every tween of a layer while the table is
    // advancing: each ends once, and all leave the table.
    CTweenTable table;
    std::vector<float> values(5, 0.0f);
    int completions = 0;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(table.Register(Tween(values[i], 0, 10 + i, 1000, &completions)));
    auto trigger = Tween(values[0], 0, 0, 50);
    trigger->SetCompletion([&] {
        for (int id : ids) table.Finish(id);
    });
    table.Register(std::move(trigger));
    table.AdvanceAll(1000);
    table.AdvanceAll(1050);
    table.AdvanceAll(1060);
    EXPECT_EQ(completions, 5);
    // Index 0 is skipped because the trigger also writes values[0].
    for (int i = 1; i < 5; ++i) EXPECT_EQ(values[i], 10.0f + i);
    EXPECT_EQ(table.Count(), 0u);
}

// The setter of the 10 ms tween is the last owner of the layer. When that tween ends at 1010 and
// is dropped, ~CLayer calls Stop on the same table mid-advance.
TEST(CTweenTable, TargetDyingWithItsTweenMayReachTheTable) {
    // The setter holds the last reference of a layer whose destructor stops
    // the layer's other tweens; it dies as the table drops the tween.
    struct CLayer {
        CTweenTable* table;
        int otherId = 0;
        float value = 0;
        // Stops the 1000 ms tween, which the layer knows by otherId. The next frame at 1020 then
        // removes it.
        ~CLayer() { table->Stop(otherId); }
    };
    CTweenTable table;
    float other = 0;
    auto layer = std::make_shared<CLayer>(CLayer{&table});
    layer->otherId = table.Register(Tween(other, 0, 1, 1000));
    table.Register(std::make_unique<TTween<float>>([layer](float v) { layer->value = v; }, 0, 1, 10));
    std::weak_ptr<CLayer> watch = layer;
    layer.reset();
    table.AdvanceAll(1000);
    table.AdvanceAll(1010);
    EXPECT_TRUE(watch.expired());
    table.AdvanceAll(1020);
    EXPECT_EQ(table.Count(), 0u);
}

// Clear runs no completions and does not reset the id counter: the next id is larger than the
// cleared one.
TEST(CTweenTable, ClearDropsEverythingWithoutCompletions) {
    CTweenTable table;
    float value = 0;
    int completions = 0;
    int id = table.Register(Tween(value, 0, 1, 100, &completions));
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find(id), nullptr);
    EXPECT_EQ(completions, 0);
    EXPECT_GT(table.Register(Tween(value, 0, 1, 100)), id);
}

}  // namespace
}  // namespace korvane
