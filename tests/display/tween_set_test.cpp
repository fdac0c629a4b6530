// Tests of CTweenSet and CTweenIdList: grouping tweens and ending a layer's tweens.
#include "display/tween_id_list.h"
#include "display/tween_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The setter captures `value` by reference, so the caller's float must outlive the tween.
std::unique_ptr<TTween<float>> Tween(float& value, double from, double to, int duration) {
    return std::make_unique<TTween<float>>([&value](float v) { value = v; }, from, to, duration);
}

// Close only succeeds on an open set. Opening twice does not stack, so one Close ends the set.
TEST(CTweenSet, OpensOnceAndClosesOnlyWhenOpen) {
    CTweenSet set;
    CTweenTable table;
    EXPECT_FALSE(set.Close(table));
    EXPECT_TRUE(set.Open());
    EXPECT_FALSE(set.Open());  // a second open does nothing
    EXPECT_TRUE(set.IsOpen());
    EXPECT_TRUE(set.Close(table));
    EXPECT_FALSE(set.IsOpen());
    EXPECT_FALSE(set.Close(table));
}

// Checks that the second Open kept the tween added before it.
TEST(CTweenSet, SecondOpenKeepsTheQueuedTweens) {
    CTweenSet set;
    CTweenTable table;
    float a = 0;
    set.Open();
    set.Add(Tween(a, 0, 1, 100), "x");
    set.Open();
    auto closed = set.Close(table);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->targets, (std::vector<std::string>{"x"}));
}

// The set becomes a single table entry once closed. Targets are listed in first-seen order with no
// repeats, so the second "bg/one" is dropped. The tween added before Open appears neither in the
// table nor in the targets.
TEST(CTweenSet, RegistersOneQueueRunningItsTweensInOrder) {
    CTweenSet set;
    CTweenTable table;
    float a = -1, b = -1, c = -1;
    set.Add(Tween(a, 0, 1, 100), "ignored");  // no set open yet
    EXPECT_EQ(table.Count(), 0u);

    set.Open();
    set.Add(Tween(a, 0, 10, 100), "bg/one");
    set.Add(Tween(b, 0, 20, 100), "~message0");
    set.Add(Tween(c, 0, 30, 100), "bg/one");
    EXPECT_EQ(table.Count(), 0u);  // nothing runs before the set closes
    auto closed = set.Close(table);
    ASSERT_TRUE(closed);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_NE(table.Find(closed->id), nullptr);
    EXPECT_EQ(closed->targets, (std::vector<std::string>{"bg/one", "~message0"}));

    // The tweens run one after another. "a" covers 1000..1100, "b" starts in the frame "a" ends
    // (1100) and runs to 1200, and "c" runs 1200..1300. After "c" ends, the set's id leaves the
    // table.
    table.AdvanceAll(1000);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, -1.0f);
    table.AdvanceAll(1100);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, -1.0f);
    table.AdvanceAll(1200);
    EXPECT_EQ(b, 20.0f);
    EXPECT_EQ(c, 0.0f);
    table.AdvanceAll(1300);
    EXPECT_EQ(c, 30.0f);
    EXPECT_FALSE(table.Contains(closed->id));
}

TEST(CTweenIdList, FinishAllEndsEveryTweenOfTheLayer) {
    // An endless loop ends only this way: its end value, then it is gone.
    CTweenTable table;
    CTweenIdList list;
    float looping = 0, plain = 0;
    auto loop = Tween(looping, 0, 50, 100);
    loop->SetLoopCount(TTween<float>::kForever);
    list.Add(table.Register(std::move(loop)));
    list.Add(table.Register(Tween(plain, 0, 8, 1000)));
    // Id 0 is not kept, which is why the list holds only 2 ids.
    list.Add(0);
    EXPECT_EQ(list.Ids().size(), 2u);
    table.AdvanceAll(1000);
    table.AdvanceAll(1030);

    // FinishAll writes each end value at once, even for the endless loop (50). The entries leave
    // the table at the next AdvanceAll.
    list.FinishAll(table);
    EXPECT_EQ(looping, 50.0f);
    EXPECT_EQ(plain, 8.0f);
    EXPECT_TRUE(list.IsEmpty());
    table.AdvanceAll(1040);
    EXPECT_EQ(table.Count(), 0u);
}

// The completion runs inside FinishAll and adds a new id. Only the ids that FinishAll finished are
// removed, so the new one remains as the single entry.
TEST(CTweenIdList, TweenStartedByAFinishingCompletionStaysListed) {
    CTweenTable table;
    CTweenIdList list;
    float value = 0, next = 0;
    int nextId = 0;
    auto tween = Tween(value, 0, 1, 1000);
    tween->SetCompletion([&] {
        nextId = table.Register(Tween(next, 0, 1, 1000));
        list.Add(nextId);
    });
    list.Add(table.Register(std::move(tween)));
    list.FinishAll(table);
    EXPECT_EQ(list.Ids(), (std::vector<int>{nextId}));
}

TEST(CTweenIdList, StopAllLeavesValuesWhereTheyAre) {
    CTweenTable table;
    CTweenIdList list;
    float value = 0;
    list.Add(table.Register(Tween(value, 0, 100, 100)));
    table.AdvanceAll(1000);
    table.AdvanceAll(1060);
    list.StopAll(table);
    table.AdvanceAll(1080);
    // Stopped at 1060 after 60 of 100 ms, the value rests at 0 + 100 * 60 / 100 = 60. The advance
    // at 1080 writes nothing more.
    EXPECT_FLOAT_EQ(value, 60.0f);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(table.Count(), 0u);
}

TEST(CTweenIdList, ForgetFinishedDropsOnlyEndedTweens) {
    CTweenTable table;
    CTweenIdList list;
    float a = 0, b = 0;
    int shortId = table.Register(Tween(a, 0, 1, 10));
    int longId = table.Register(Tween(b, 0, 1, 1000));
    list.Add(shortId);
    list.Add(longId);
    // longId is added twice, yet after ForgetFinished the list shows it once.
    list.Add(longId);
    table.AdvanceAll(1000);
    table.AdvanceAll(1010);
    list.ForgetFinished(table);
    EXPECT_EQ(list.Ids(), (std::vector<int>{longId}));
}

}  // namespace
}  // namespace korvane
