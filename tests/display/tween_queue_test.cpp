// Tests of CTweenQueue: tweens one after another, stop and finish in order.
#include "display/tween_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Three tweens writing into one log: "name=value" per write, "name!" per
// completion.
struct CQueueLog {
    std::vector<std::string> entries;

    std::unique_ptr<TTween<int>> Tween(const std::string& name, int from, int to, int duration, int delay = 0) {
        auto tween = std::make_unique<TTween<int>>(
            [this, name](int v) { entries.push_back(name + "=" + std::to_string(v)); }, from, to, duration);
        tween->SetDelay(delay);
        tween->SetCompletion([this, name] { entries.push_back(name + "!"); });
        return tween;
    }
    std::vector<std::string> Take() { return std::exchange(entries, {}); }
};

using Log = std::vector<std::string>;

TEST(CTweenQueue, EmptyQueueIsFinished) {
    CTweenQueue queue;
    EXPECT_TRUE(queue.Advance(1000));
}

TEST(CTweenQueue, NextTweenStartsInTheFrameThePreviousEnds) {
    CQueueLog log;
    CTweenQueue queue;
    queue.Add(log.Tween("a", 0, 100, 100));
    queue.Add(log.Tween("b", 200, 300, 100));
    queue.Add(log.Tween("c", 0, 10, 50, 30));

    EXPECT_FALSE(queue.Advance(1000));
    EXPECT_EQ(log.Take(), (Log{"a=0"}));
    EXPECT_FALSE(queue.Advance(1050));
    EXPECT_EQ(log.Take(), (Log{"a=50"}));

    // "a" ends late at 1120; "b" starts at that frame, not at 1100.
    EXPECT_FALSE(queue.Advance(1120));
    EXPECT_EQ(log.Take(), (Log{"a=100", "a!", "b=200"}));
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_FALSE(queue.Advance(1170));
    EXPECT_EQ(log.Take(), (Log{"b=250"}));

    // "c" has a delay of 30: it holds its start value until 1250.
    EXPECT_FALSE(queue.Advance(1220));
    EXPECT_EQ(log.Take(), (Log{"b=300", "b!", "c=0"}));
    EXPECT_FALSE(queue.Advance(1250));
    EXPECT_EQ(log.Take(), (Log{"c=0"}));
    EXPECT_FALSE(queue.Advance(1275));
    EXPECT_EQ(log.Take(), (Log{"c=5"}));
    EXPECT_TRUE(queue.Advance(1300));
    EXPECT_EQ(log.Take(), (Log{"c=10", "c!"}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CTweenQueue, ZeroDurationTweensPassOneFrameEach) {
    // A tween of no duration still takes the frame that starts it and ends
    // in the next, so a queue of them steps one per frame.
    CQueueLog log;
    CTweenQueue queue;
    queue.Add(log.Tween("a", 1, 2, 0));
    queue.Add(log.Tween("b", 3, 4, 0));
    EXPECT_FALSE(queue.Advance(100));
    EXPECT_FALSE(queue.Advance(116));
    EXPECT_TRUE(queue.Advance(132));
    EXPECT_EQ(log.Take(), (Log{"a=1", "a=2", "a!", "b=3", "b=4", "b!"}));
}

TEST(CTweenQueue, FinishEndsEveryTweenInOrder) {
    CQueueLog log;
    CTweenQueue queue;
    queue.Add(log.Tween("a", 0, 100, 100));
    queue.Add(log.Tween("b", 0, 7, 100));
    queue.Add(log.Tween("c", 0, 9, 100));
    queue.Advance(1000);
    queue.Advance(1050);
    log.Take();

    queue.Finish();
    EXPECT_EQ(log.Take(), (Log{"a=100", "a!", "b=7", "b!", "c=9", "c!"}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Advance(1100));
    EXPECT_TRUE(log.Take().empty());
}

TEST(CTweenQueue, StopDropsEveryTweenWithoutWriting) {
    CQueueLog log;
    CTweenQueue queue;
    queue.Add(log.Tween("a", 0, 100, 100));
    queue.Add(log.Tween("b", 0, 7, 100));
    queue.Advance(1000);
    log.Take();

    queue.Stop();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Advance(1100));
    EXPECT_TRUE(log.Take().empty());
}

TEST(CTweenQueue, CompletionThatFinishesItsOwnQueue) {
    // "lytweendel" run from a completion reaches the queue the completing
    // tween belongs to: the rest finish, and the advance that was running
    // must not drop a tween twice.
    CQueueLog log;
    CTweenQueue queue;
    auto first = log.Tween("a", 0, 1, 10);
    first->SetCompletion([&] {
        log.entries.push_back("a!");
        queue.Finish();
    });
    queue.Add(std::move(first));
    queue.Add(log.Tween("b", 0, 5, 100));
    queue.Advance(1000);
    EXPECT_TRUE(queue.Advance(1010));
    EXPECT_EQ(log.Take(), (Log{"a=0", "a=1", "a!", "b=5", "b!"}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CTweenQueue, NullTweensAreIgnored) {
    CTweenQueue queue;
    queue.Add(nullptr);
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
}  // namespace korvane
