// Tests of the execution position's save form.
#include "engine/caret.h"

#include <gtest/gtest.h>

#include "save/serializer.h"

namespace korvane {
namespace {

// Writes the caret through a save-file serializer and reads it back into a freshly constructed
// caret, so each test compares only what survives the save form. A read failure is reported with
// the serializer's error text, but the caret as read so far is still returned.
CCaret RoundTrip(const CCaret& caret) {
    CSerializer writer(ESerialLayout::SaveFile, 64);
    writer.Write(caret);
    std::vector<uint8_t> payload = writer.Finish();
    CSerializer reader(payload, ESerialLayout::SaveFile);
    CCaret read;
    reader.Read(read);
    EXPECT_FALSE(reader.Failed()) << reader.Error();
    return read;
}

TEST(CCaret, SavesPositionQueueAndSpare) {
    CCaret caret;
    caret.file = "scene.iet";
    caret.index = 42;
    // The queued block also carries an attribute, so the equality check below covers attributes as
    // well as the name and number.
    caret.queue.push_back(CScriptBlock("print", -3));
    caret.queue.back().SetAttribute("data", "queued");
    caret.spare = CScriptBlock("wait", 7);
    caret.deadline = 900;  // not saved: a restored wait never waits
    CCaret read = RoundTrip(caret);
    EXPECT_EQ(read.file, "scene.iet");
    EXPECT_EQ(read.index, 42);
    ASSERT_EQ(read.queue.size(), 1u);
    EXPECT_EQ(read.queue[0], caret.queue[0]);
    EXPECT_EQ(read.spare, caret.spare);
    EXPECT_EQ(read.deadline, 0);
}

// Each case gives a live state, its previous state and whether a wait time is set, then the pair
// expected after saving. A timed Waiting state saves as Running with Waiting as its previous
// state. WindowHidden and Backlog save their previous state in both fields. ClickWait and Stopped
// keep their live state.
TEST(CCaret, SavedStateLeavesOutWaitsAndModalStates) {
    struct SCase {
        EState state, previous;
        bool waiting;
        EState savedState, savedPrevious;
    } cases[] = {
        {EState::ClickWait, EState::Running, false, EState::ClickWait, EState::Running},
        {EState::Waiting, EState::Running, true, EState::Running, EState::Waiting},
        {EState::WindowHidden, EState::ClickWait, false, EState::ClickWait, EState::ClickWait},
        {EState::Backlog, EState::Stopped, false, EState::Stopped, EState::Stopped},
        {EState::Stopped, EState::Running, false, EState::Stopped, EState::Running},
    };
    for (const SCase& c : cases) {
        CCaret caret;
        caret.state = c.state;
        caret.previousState = c.previous;
        // The flag is assigned as the wait time, so a waiting case sets 1 and every other case
        // sets 0.
        caret.waitTime = c.waiting;
        CCaret read = RoundTrip(caret);
        // The input state is streamed as an int so that a failing check names the case it came
        // from.
        EXPECT_EQ(read.state, c.savedState) << int(c.state);
        EXPECT_EQ(read.previousState, c.savedPrevious) << int(c.state);
    }
}

// A local serializable writes only fields 3 and 5. Read back as a caret, field 3 becomes the file
// and field 5 the deadline, even though the first test shows a caret does not write its deadline.
// The index, absent from the payload, reads 0.
TEST(CCaret, ReadsADeadlineFromFieldFive) {
    CSerializer writer(ESerialLayout::SaveFile, 64);
    struct SOldCaret final : ISerializable {
        void Serialize(CSerializer& serializer) const override {
            serializer.WriteField(3, std::string("a.iet"));
            serializer.WriteField(5, int32_t(1234));
        }
        // Left empty because this type is only ever written.
        void Deserialize(CSerializer&) override {}
    } old;
    writer.Write(old);
    std::vector<uint8_t> payload = writer.Finish();
    CSerializer reader(payload, ESerialLayout::SaveFile);
    CCaret read;
    reader.Read(read);
    EXPECT_EQ(read.file, "a.iet");
    EXPECT_EQ(read.deadline, 1234);
    EXPECT_EQ(read.index, 0);
}

}  // namespace
}  // namespace korvane
