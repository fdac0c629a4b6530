// Tests of the input object: key states and repeat, queues, wheel, focus, pointer mapping, game pad.
#include <gtest/gtest.h>

#include "input/input.h"
#include "input/multi_touch_base.h"
#include "input/fake_input_device.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;
using testing_input::FrameTime;

// Return is held from frame 0. IsDownEdge is true on frame 0 only, and IsDown on every frame.
// IsPush fires on the press and then on every frame whose time is more than 500 ms after it.
// FrameTime(30) is 30000 / 60 = 500, which is not past the delay; FrameTime(31) is 516, which is.
TEST(CInput, HoldingEnterPushesOnceThenEveryFrameAfterTheRepeatDelay) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyReturn);
    std::vector<int> pushFrames;
    for (int frame = 0; frame < 40; ++frame) {
        input.Update(FrameTime(frame));
        if (input.IsPush(kKeyReturn)) pushFrames.push_back(frame);
        EXPECT_TRUE(input.IsDown(kKeyReturn)) << frame;
        EXPECT_EQ(input.IsDownEdge(kKeyReturn), frame == 0) << frame;
    }
    // Frame 30 is 500 ms after the press: not yet past the delay; 31 is.
    std::vector<int> expected = {0};
    // This yields one push on the press plus frames 31 to 39, for ten pushes in all.
    for (int frame = 31; frame < 40; ++frame) expected.push_back(frame);
    EXPECT_EQ(pushFrames, expected);

    // The release shows as IsUpEdge for exactly one Update. On the next Update the state settles
    // to Up.
    device.down.reset(kKeyReturn);
    input.Update(FrameTime(40));
    EXPECT_TRUE(input.IsUpEdge(kKeyReturn));
    EXPECT_FALSE(input.IsDown(kKeyReturn));
    input.Update(FrameTime(41));
    EXPECT_FALSE(input.IsUpEdge(kKeyReturn));
    EXPECT_EQ(input.GetKeyState(kKeyReturn), EKeyState::Up);
}

// start + 400 wraps to 144 and start + 501 wraps to 245. The test expects the push to wait at 400
// ms and fire at 501 ms, so the elapsed time is measured across the wrap and not as a drop from a
// huge value.
TEST(CInput, RepeatDelaySurvivesClockWrap) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeySpace);
    uint32_t start = 0xFFFFFF00u;
    input.Update(start);
    input.Update(start + 400);  // wraps past zero
    EXPECT_FALSE(input.IsPush(kKeySpace));
    input.Update(start + 501);
    EXPECT_TRUE(input.IsPush(kKeySpace));
}

// A notch stays pending through any number of Updates until it is queried. The first matching
// query consumes it, so a second query answers false. A query for the other wheel direction also
// answers false.
TEST(CInput, WheelNotchAnswersOneQueryAndWaitsUntilAsked) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    input.SetWheelNotch(true);
    input.Update(FrameTime(1));
    input.Update(FrameTime(2));  // nobody asked: still pending
    EXPECT_TRUE(input.IsDown(kKeyWheelForward));
    EXPECT_FALSE(input.IsDown(kKeyWheelForward));
    EXPECT_FALSE(input.IsDown(kKeyWheelBackward));

    input.SetWheelNotch(false);
    // A backward notch answers IsDecide and is used up by that query, so the IsPush that follows
    // sees nothing.
    EXPECT_TRUE(input.IsDecide(kKeyWheelBackward));
    EXPECT_FALSE(input.IsPush(kKeyWheelBackward));
}

// Both queued states arrive before one Update, yet each Update applies only one of them: the press
// on frame 0 and the release on frame 1. Both edges are therefore seen, and a queued press decides
// on its release. A polled key instead decides on its press.
TEST(CInput, QueuedPressAndReleaseInOneFrameGiveBothEdges) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    input.QueueKeyState(kKeyLeftButton, true);
    input.QueueKeyState(kKeyLeftButton, false);
    input.Update(FrameTime(0));
    EXPECT_TRUE(input.IsDownEdge(kKeyLeftButton));
    EXPECT_FALSE(input.IsDecide(kKeyLeftButton));  // queued: decides on release
    input.Update(FrameTime(1));
    EXPECT_TRUE(input.IsUpEdge(kKeyLeftButton));
    EXPECT_TRUE(input.IsDecide(kKeyLeftButton));
    input.Update(FrameTime(2));
    EXPECT_EQ(input.GetKeyState(kKeyLeftButton), EKeyState::Up);
    EXPECT_FALSE(input.HasQueuedStates(kKeyLeftButton));
}

// A queued press is not read from the device. The device's up state does not release it, and it
// gives no repeat pushes over 60 frames (about 983 ms). ClearKey drops it on the next Update
// without an up edge.
TEST(CInput, QueuedPressIsNotPolledSoItDoesNotRepeat) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    input.QueueKeyState(kKeySpace, true);
    for (int frame = 0; frame < 60; ++frame) input.Update(FrameTime(frame));
    // The device says up, yet the forced key stays held without repeat.
    EXPECT_TRUE(input.IsDown(kKeySpace));
    EXPECT_FALSE(input.IsPush(kKeySpace));
    input.ClearKey(kKeySpace);
    input.Update(FrameTime(60));
    EXPECT_FALSE(input.IsDown(kKeySpace));
    EXPECT_FALSE(input.IsUpEdge(kKeySpace));
}

TEST(CInput, PolledKeyDecidesOnPress) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyReturn);
    input.Update(FrameTime(0));
    EXPECT_TRUE(input.IsDecide(kKeyReturn));
    input.Update(FrameTime(1));
    EXPECT_FALSE(input.IsDecide(kKeyReturn));
}

// Focus is read when a query is made, not at Update. Changing device.focus alone switches the
// answers for keyboard and pad codes alike, and setting it back restores them.
TEST(CInput, QueriesAnswerFalseWithoutFocus) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyReturn);
    device.down.set(kPadFirstCode);
    input.Update(FrameTime(0));
    device.focus = false;
    EXPECT_FALSE(input.IsDown(kKeyReturn));
    EXPECT_FALSE(input.IsPush(kKeyReturn));
    EXPECT_FALSE(input.IsDecide(kKeyReturn));
    EXPECT_FALSE(input.IsDown(kPadFirstCode));
    device.focus = true;
    EXPECT_TRUE(input.IsDown(kKeyReturn));
}

// The client area is [0, 640) by [0, 480), read at query time. At x = 640 only the mouse buttons
// answer false; Space still answers true. At (639, 479) the buttons answer true again.
TEST(CInput, MouseButtonsAnswerFalseOutsideTheClientArea) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyLeftButton);
    device.down.set(kKeyRightButton);
    device.down.set(kKeySpace);
    input.Update(FrameTime(0));
    EXPECT_TRUE(input.IsDown(kKeyLeftButton));
    device.mouse = {640, 100};  // one past the right edge
    EXPECT_FALSE(input.IsMouseInClient());
    EXPECT_FALSE(input.IsDown(kKeyLeftButton));
    EXPECT_FALSE(input.IsDown(kKeyRightButton));
    EXPECT_TRUE(input.IsDown(kKeySpace));
    device.mouse = {639, 479};
    EXPECT_TRUE(input.IsDown(kKeyLeftButton));
}

// Pad buttons and hat codes come from the device bits like keys do, with a down edge, a decide and
// a push on the press frame. Reset drops the pending up edge. kKeyCodeCount and -1 are out of
// range and answer false.
TEST(CInput, GamePadCodesFollowTheDevice) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    const int button = kPadFirstCode + 3;
    const int hatUp = kPadFirstHatCode + 1;
    device.down.set(size_t(button));
    device.down.set(size_t(hatUp));
    input.Update(FrameTime(0));
    EXPECT_TRUE(input.IsDownEdge(button));
    EXPECT_TRUE(input.IsDecide(button));
    EXPECT_TRUE(input.IsPush(hatUp));
    input.Update(FrameTime(1));
    EXPECT_TRUE(input.IsDown(button));
    EXPECT_FALSE(input.IsPush(button));
    device.down.reset();
    input.Update(FrameTime(2));
    EXPECT_TRUE(input.IsUpEdge(button));
    input.Reset();
    EXPECT_FALSE(input.IsUpEdge(button));
    EXPECT_FALSE(input.IsDown(kKeyCodeCount));
    EXPECT_FALSE(input.IsDown(-1));
}

// Queueing, clicking or clearing an out-of-range code has no effect, and queries for such codes
// answer false.
TEST(CInput, OutOfRangeCodesAreIgnored) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    input.QueueKeyState(256, true);
    input.QueueKeyClick(-1);
    input.ClearKey(1000);
    input.Update(FrameTime(0));
    EXPECT_FALSE(input.IsDown(256));
    EXPECT_FALSE(input.IsDecide(1000));
    EXPECT_FALSE(input.IsUpEdge(-5));
}

// scale and offsets are passed to SetMouseScale and SetMouseOffset. client is the device point;
// game is the expected GetMousePoint result.
struct SPointerCase {
    const char* name;
    float scale;
    float offsetX;
    float offsetY;
    TPoint<int> client;
    TPoint<float> game;
};

// A 1280x720 game in a 1600x1000 window: letter-boxed at scale 1.25 with the
// picture 50 pixels down; with side cut at scale 1000/720, 88.9 pixels cut
// off at the left.
TEST(CInput, PointerMapsThroughTheStageFit) {
    // cutScale is about 1.3889. cutOffset = (1600 − 1280 × 1.3889) / 2 ≈ −88.9. Every case fits
    // game = (client − offset) × scale; for the left edge, (0 + 88.9) × 0.72 = 64.
    const float cutScale = 1000.0f / 720.0f;
    const float cutOffset = (1600.0f - 1280.0f * cutScale) / 2.0f;
    const SPointerCase cases[] = {
        {"identity", 1.0f, 0, 0, {33, 44}, {33, 44}},
        {"letter-box centre", 1 / 1.25f, 0, 50, {800, 500}, {640, 360}},
        {"letter-box top of picture", 1 / 1.25f, 0, 50, {0, 50}, {0, 0}},
        {"letter-box bar", 1 / 1.25f, 0, 50, {0, 0}, {0, -40}},
        {"side cut window left edge", 1 / cutScale, cutOffset, 0, {0, 0}, {64, 0}},
        {"side cut centre", 1 / cutScale, cutOffset, 0, {800, 500}, {640, 360}},
    };
    for (const SPointerCase& c : cases) {
        CFakeInputDevice device;
        CInput input(device, nullptr);
        input.SetMouseScale(c.scale);
        input.SetMouseOffset(c.offsetX, c.offsetY);
        device.mouse = c.client;
        TPoint<float> game = input.GetMousePoint();
        EXPECT_NEAR(game.x, c.game.x, 0.01) << c.name;
        EXPECT_NEAR(game.y, c.game.y, 0.01) << c.name;
        // GetMouseClientPoint returns the device point unchanged, whatever scale or offset is set.
        EXPECT_EQ(input.GetMouseClientPoint().x, c.client.x) << c.name;
    }
}

// FromSize(10, 20, 100, 50) covers x 10 to 109 and y 20 to 69, with both edges inside. Points at x
// 110, y 70 or x 9 fall outside.
TEST(CInput, MouseInRectIncludesItsEdges) {
    CFakeInputDevice device;
    CInput input(device, nullptr);
    auto rect = TRect<float>::FromSize(10, 20, 100, 50);  // right 109, bottom 69
    const std::pair<TPoint<int>, bool> cases[] = {
        {{10, 20}, true}, {{109, 69}, true}, {{110, 69}, false}, {{109, 70}, false}, {{9, 30}, false},
    };
    for (const auto& [point, inside] : cases) {
        device.mouse = point;
        EXPECT_EQ(input.IsMouseIn(rect), inside) << point.x << "," << point.y;
    }
}

// The first CInput constructed becomes the instance, and a second one does not replace it. Once
// they are destroyed it is null again. The ASSERT needs every earlier test to have destroyed its
// input objects.
TEST(CInputBase, FirstObjectIsTheProcessWideInputUntilDestroyed) {
    ASSERT_EQ(CInputBase::Instance(), nullptr);
    CFakeInputDevice device;
    {
        CInput first(device, nullptr);
        CInput second(device, nullptr);
        EXPECT_EQ(CInputBase::Instance(), &first);
    }
    EXPECT_EQ(CInputBase::Instance(), nullptr);
}

}  // namespace
}  // namespace korvane
