// The debugger channel: one message at a time, the next after the
// debugger's acknowledgement; inert without the debugger's objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include "net/process_communication.h"
#include "platform/shared_channel.h"

namespace korvane {
namespace {

// Joins the process id and the running test's name, so each test, and each concurrent run of the
// suite, gets its own set of shared objects.
std::string UniqueBase() { return "Korvane_Test_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(CProcessCommunication, SecondMessageWaitsForTheAcknowledgement) {
    const std::string base = UniqueBase();
    // The test acts as the debugger and creates the shared channel with a 1024-byte block before
    // the sender exists, because the sender is valid only when the debugger's objects are already
    // there under the same base name.
    std::unique_ptr<ISharedChannel> debugger = CreateSharedChannel(base, 1024);
    ASSERT_NE(debugger, nullptr);
    CProcessCommunication channel(base);
    ASSERT_TRUE(channel.IsValid());

    // The first log goes out at once. The second is held back because no acknowledgement has
    // arrived yet, so exactly one message is left in the queue.
    channel.SendLog("first");
    channel.SendLog("second");
    EXPECT_EQ(channel.QueuedCount(), 1u);
    std::string message;
    ASSERT_TRUE(debugger->TakeMessage(message));
    // SendLog adds a terminating zero byte, so the five letters of "first" arrive as six bytes.
    // The plain Send at the end adds nothing.
    EXPECT_EQ(message, std::string("first\0", 6));
    EXPECT_FALSE(debugger->TakeMessage(message));  // nothing more until acknowledged

    // A Poll that finds no reply changes nothing: the channel keeps waiting and the second log
    // stays queued.
    channel.Poll();  // no acknowledgement yet
    EXPECT_TRUE(channel.IsAwaitingAcknowledgement());
    // Reply must return false for the test to continue. The next Poll then sees the
    // acknowledgement and releases the queued message, which empties the queue.
    ASSERT_FALSE(debugger->Reply("ok"));
    channel.Poll();
    ASSERT_TRUE(debugger->TakeMessage(message));
    EXPECT_EQ(message, std::string("second\0", 7));
    EXPECT_EQ(channel.QueuedCount(), 0u);

    // Once the second log is acknowledged, nothing is queued or awaited, so Send goes straight out
    // as the four bytes "EXIT".
    ASSERT_FALSE(debugger->Reply("ok"));
    channel.Poll();
    channel.Send("EXIT");
    ASSERT_TRUE(debugger->TakeMessage(message));
    EXPECT_EQ(message, "EXIT");
}

// With an 8-byte block, a 10-character message arrives as its first 8 characters.
TEST(CProcessCommunication, LongMessageIsCutAtTheBlock) {
    const std::string base = UniqueBase();
    std::unique_ptr<ISharedChannel> debugger = CreateSharedChannel(base, 8);
    ASSERT_NE(debugger, nullptr);
    CProcessCommunication channel(base);
    channel.Send("0123456789");
    std::string message;
    ASSERT_TRUE(debugger->TakeMessage(message));
    EXPECT_EQ(message, "01234567");
}

// No debugger channel exists under this fresh name, so the sender is invalid. SendLog neither
// queues nor starts waiting, and Poll has nothing to do.
TEST(CProcessCommunication, WithoutTheDebuggerNothingIsSent) {
    CProcessCommunication channel(UniqueBase());
    EXPECT_FALSE(channel.IsValid());
    channel.SendLog("nobody listens");
    channel.Poll();
    EXPECT_FALSE(channel.IsAwaitingAcknowledgement());
    EXPECT_EQ(channel.QueuedCount(), 0u);
}

}  // namespace
}  // namespace korvane
