// Tests of touch gestures as key codes: taps, flicks, second fingers, limits and holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "input/fake_input_device.h"
#include "input/input.h"
#include "input/input_event_router.h"
#include "input/multi_touch.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;

// An input object with the engine's touch object, driven frame by frame the
// way the frame loop does: events first, then the hold check and the keys.
class CTouchRig {
public:
    // m_input is constructed before the touch object, which needs both the device and the input.
    // SetTouch then attaches the touch object to the input.
    CTouchRig() : m_input(m_device, nullptr) {
        m_touch = std::make_shared<CKorvaneTouch>(m_device, m_input);
        m_input.SetTouch(m_touch);
    }

    void Down(int64_t id, int x, int y) { Push(EInputEventKind::TouchDown, id, x, y); }
    void Move(int64_t id, int x, int y) { Push(EInputEventKind::TouchMove, id, x, y); }
    // A lift carries no position, so the event gets (-1, -1).
    void Up(int64_t id) { Push(EInputEventKind::TouchUp, id, -1, -1); }

    // Runs one frame at `now` milliseconds.
    void Frame(uint32_t now) {
        // Events queued since the last frame are dispatched here with the same now that the touch
        // and input Updates get. That way a gesture from this frame's events shows up in this
        // frame's keys.
        CInputEventRouter::Dispatch(m_device, {.input = &m_input, .touch = m_touch.get()}, now);
        m_touch->Update(now);
        m_input.Update(now);
    }

    CInput& Input() { return m_input; }
    CKorvaneTouch& Touch() { return *m_touch; }
    CFakeInputDevice& Device() { return m_device; }

private:
    // Events wait on the device queue until the next Frame call dispatches them.
    void Push(EInputEventKind kind, int64_t id, int x, int y) {
        m_device.events.push_back({.kind = kind, .touchId = id, .point = {x, y}});
    }

    // Declared first because m_input's constructor takes it.
    CFakeInputDevice m_device;
    CInput m_input;
    std::shared_ptr<CKorvaneTouch> m_touch;
};

// A touch holds the primary button and moves the client point to the finger. The button decides
// only on the frame of the lift, for that frame alone, and then no touch is left.
TEST(CKorvaneTouch, TapDecidesPrimaryButtonOnRelease) {
    CTouchRig rig;
    rig.Down(0, 100, 200);
    rig.Frame(0);
    EXPECT_TRUE(rig.Input().IsDown(kKeyLeftButton));
    EXPECT_FALSE(rig.Input().IsDecide(kKeyLeftButton));
    EXPECT_EQ(rig.Input().CInputBase::GetMouseClientPoint().x, 100);
    rig.Frame(16);
    EXPECT_FALSE(rig.Input().IsDecide(kKeyLeftButton));
    rig.Up(0);
    rig.Frame(33);
    EXPECT_TRUE(rig.Input().IsUpEdge(kKeyLeftButton));
    EXPECT_TRUE(rig.Input().IsDecide(kKeyLeftButton));
    rig.Frame(50);
    EXPECT_FALSE(rig.Input().IsDecide(kKeyLeftButton));
    EXPECT_EQ(rig.Touch().GetTouchCount(), 0);
}

// A touch that goes down and up before one frame still decides, one frame late. The press is
// applied on frame 0 and the release on frame 1, just like queued key states.
TEST(CKorvaneTouch, TapWithinOneFrameStillDecides) {
    CTouchRig rig;
    rig.Down(0, 10, 10);
    rig.Up(0);
    std::vector<int> decided;
    for (int frame = 0; frame < 4; ++frame) {
        rig.Frame(uint32_t(frame * 16));
        if (rig.Input().IsDecide(kKeyLeftButton)) decided.push_back(frame);
    }
    EXPECT_EQ(decided, std::vector<int>{1});
}

TEST(CKorvaneTouch, FingerOnScreenStopsPollingThePrimaryButton) {
    CTouchRig rig;
    rig.Down(0, 10, 10);
    rig.Frame(0);
    rig.Frame(16);
    // The device's own mouse button reads up, but the finger holds code 1.
    EXPECT_TRUE(rig.Input().IsDown(kKeyLeftButton));
}

// A 300 ms swipe 60 pixels to the right with sensitivity 40.
TEST(CKorvaneTouch, SwipeRightFlicksWithoutClicking) {
    // The finger moves 4 pixels per 20 ms frame, reaching 60 pixels at frame 15 (300 ms), where it
    // lifts. The flick code is down for that one frame only. The click neither decides nor gives
    // an up edge.
    CTouchRig rig;
    std::vector<int> flickDown;
    bool decidedClick = false;
    bool upEdgeClick = false;
    uint32_t now = 0;
    rig.Down(0, 100, 100);
    for (int frame = 0; frame < 30; ++frame, now += 20) {
        if (frame >= 1 && frame <= 15) rig.Move(0, 100 + frame * 4, 102);
        if (frame == 15) rig.Up(0);  // 300 ms after the touch-down
        rig.Frame(now);
        if (rig.Input().IsDown(kKeyFlickRight)) flickDown.push_back(frame);
        decidedClick = decidedClick || rig.Input().IsDecide(kKeyLeftButton);
        upEdgeClick = upEdgeClick || rig.Input().IsUpEdge(kKeyLeftButton);
    }
    EXPECT_EQ(flickDown, std::vector<int>{15});
    EXPECT_FALSE(decidedClick);
    EXPECT_FALSE(upEdgeClick);
    EXPECT_FALSE(rig.Input().IsDown(kKeyLeftButton));
}

struct SFlickCase {
    const char* name;
    int dx;
    int dy;
    uint32_t duration;
    int sensitivity;
    // A flick code, or 0 when the touch should end as a plain click.
    int expected;  // flick code, 0 for none
};

TEST(CKorvaneTouch, FlickDirectionDistanceAndTime) {
    // A flick needs more than sensitivity pixels (41 passes, 40 does not) within 500 ms or less
    // (501 fails). A 50 by 50 diagonal goes vertical. A sensitivity of -1 turns flicks off.
    const SFlickCase cases[] = {
        {"right", 60, 5, 300, 40, kKeyFlickRight},
        {"left", -60, 5, 300, 40, kKeyFlickLeft},
        {"up", 3, -60, 300, 40, kKeyFlickUp},
        {"down", 3, 60, 300, 40, kKeyFlickDown},
        {"too short", 40, 0, 300, 40, 0},
        {"just long enough", 41, 0, 300, 40, kKeyFlickRight},
        {"too slow", 60, 0, 501, 40, 0},
        {"slowest", 60, 0, 500, 40, kKeyFlickRight},
        {"diagonal goes vertical", 50, 50, 300, 40, kKeyFlickDown},
        {"flicks off", 200, 0, 100, -1, 0},
    };
    // Each case moves halfway at half the duration, then moves to the end and lifts in the same
    // frame at the full duration.
    for (const SFlickCase& c : cases) {
        CTouchRig rig;
        rig.Touch().SetFlickSensitivity(c.sensitivity);
        rig.Down(0, 300, 300);
        rig.Frame(0);
        rig.Move(0, 300 + c.dx / 2, 300 + c.dy / 2);
        rig.Frame(c.duration / 2);
        rig.Move(0, 300 + c.dx, 300 + c.dy);
        rig.Up(0);
        rig.Frame(c.duration);
        for (int code : {kKeyFlickUp, kKeyFlickRight, kKeyFlickDown, kKeyFlickLeft}) {
            EXPECT_EQ(rig.Input().IsDown(code), code == c.expected) << c.name << " code " << code;
        }
        // Without a flick the touch is a click released here.
        EXPECT_EQ(rig.Input().IsUpEdge(kKeyLeftButton), c.expected == 0) << c.name;
    }
}

// A second finger 400 ms after the first makes a two-finger gesture. The primary button is dropped
// with no up edge and the client point becomes (-1, -1). The two-finger code decides once both
// fingers have lifted.
TEST(CKorvaneTouch, SecondFingerWithinHalfASecondMakesTwoFingerTouch) {
    CTouchRig rig;
    rig.Down(0, 100, 100);
    rig.Frame(0);
    rig.Down(1, 200, 100);
    rig.Frame(400);
    EXPECT_EQ(rig.Touch().GetGestureTouchCount(), 2);
    EXPECT_TRUE(rig.Input().IsDown(kKeyTwoFingers));
    EXPECT_FALSE(rig.Input().IsDown(kKeyLeftButton));  // cleared, no release edge
    EXPECT_FALSE(rig.Input().IsUpEdge(kKeyLeftButton));
    EXPECT_EQ(rig.Input().CInputBase::GetMouseClientPoint().x, -1);
    rig.Up(0);
    rig.Frame(416);
    rig.Up(1);
    rig.Frame(432);
    EXPECT_TRUE(rig.Input().IsDecide(kKeyTwoFingers));
}

// At 600 ms the second finger still counts as a touch, but the gesture stays single-finger and
// keeps the primary button down.
TEST(CKorvaneTouch, SecondFingerAfterHalfASecondIsNoTwoFingerTouch) {
    CTouchRig rig;
    rig.Down(0, 100, 100);
    rig.Frame(0);
    rig.Down(1, 200, 100);
    rig.Frame(600);
    EXPECT_EQ(rig.Touch().GetGestureTouchCount(), 1);
    EXPECT_EQ(rig.Touch().GetTouchCount(), 2);
    EXPECT_FALSE(rig.Input().IsDown(kKeyTwoFingers));
    EXPECT_TRUE(rig.Input().IsDown(kKeyLeftButton));
}

// With a limit of 1, the second finger in the same frame is ignored. With a limit of 0, no finger
// is taken at all, so nothing is pressed or decided.
TEST(CKorvaneTouch, MaximumTouchCountIgnoresFurtherFingers) {
    {
        CTouchRig rig;
        rig.Touch().SetMaxTouches(1);
        rig.Down(0, 100, 100);
        rig.Down(1, 200, 100);
        rig.Frame(0);
        EXPECT_EQ(rig.Touch().GetTouchCount(), 1);
        EXPECT_FALSE(rig.Input().IsDown(kKeyTwoFingers));
        EXPECT_TRUE(rig.Input().IsDown(kKeyLeftButton));
    }
    {
        CTouchRig rig;
        rig.Touch().SetMaxTouches(0);
        rig.Down(0, 100, 100);
        rig.Frame(0);
        rig.Up(0);
        rig.Frame(16);
        EXPECT_EQ(rig.Touch().GetTouchCount(), 0);
        EXPECT_FALSE(rig.Input().IsDown(kKeyLeftButton));
        EXPECT_FALSE(rig.Input().IsDecide(kKeyLeftButton));
    }
}

// A finger held for 1.2 s after drifting `drift` pixels.
bool HoldTriggers(int drift, bool useHold) {
    // The finger drifts linearly over the first 500 ms, reaching drift pixels. It then rests until
    // 1200 ms, with Frame called every 100 ms.
    CTouchRig rig;
    rig.Touch().SetUseTouchHold(useHold);
    rig.Down(0, 100, 100);
    bool held = false;
    for (uint32_t now = 0; now <= 1200; now += 100) {
        // The drift happens in the first half second, then the finger rests.
        if (now > 0) rig.Move(0, 100 + drift * int(std::min(now, 500u)) / 500, 100);
        rig.Frame(now);
        held = held || rig.Input().IsDown(kKeyTouchHold);
    }
    // After a hold, the primary button is not down and lifting decides nothing. The gesture is no
    // longer marked consumed once the finger is up.
    if (held) {
        // The hold replaces the click: lifting the finger decides nothing.
        EXPECT_FALSE(rig.Input().IsDown(kKeyLeftButton));
        rig.Up(0);
        rig.Frame(1300);
        EXPECT_FALSE(rig.Input().IsDecide(kKeyLeftButton));
        EXPECT_FALSE(rig.Touch().IsGestureConsumed());
    }
    return held;
}

// Drifts of 8 and 10 pixels still hold, but 11 does not. With the switch off, even a finger that
// does not move triggers no hold.
TEST(CKorvaneTouch, HoldingStillTriggersTouchHoldOnlyWhenSwitchedOn) {
    EXPECT_TRUE(HoldTriggers(8, true));
    EXPECT_TRUE(HoldTriggers(10, true));
    EXPECT_FALSE(HoldTriggers(11, true));
    EXPECT_FALSE(HoldTriggers(0, false));
}

// ReleaseAllTouches empties both counts at once. The following Frame reports the two-finger code's
// up edge.
TEST(CMultiTouchBase, ReleaseAllTouchesEndsTheGesture) {
    CTouchRig rig;
    rig.Down(3, 100, 100);
    rig.Down(4, 110, 100);
    rig.Frame(0);
    rig.Touch().ReleaseAllTouches(16);
    EXPECT_EQ(rig.Touch().GetTouchCount(), 0);
    EXPECT_EQ(rig.Touch().GetGestureTouchCount(), 0);
    rig.Frame(16);
    EXPECT_TRUE(rig.Input().IsUpEdge(kKeyTwoFingers));
}

// The hold test looks at the earlier positions kept: a far one that has
// been pushed out (only 100 are kept) no longer prevents a hold.
bool HoldAfterStillMoves(int stillMoves) {
    // Runs without any input object. The far point (50, 0) is followed by stillMoves points at the
    // origin, and Update(5000) is long past any hold time, so only the kept history decides
    // whether the hold fires.
    CMultiTouchBase touch;
    touch.SetUseTouchHold(true);
    touch.OnTouchDown(1, {0, 0}, 0);
    touch.OnTouchMove(1, {50, 0}, 1);
    touch.OnTouchMove(1, {0, 0}, 2);
    for (int i = 0; i < stillMoves; ++i) touch.OnTouchMove(1, {0, 0}, uint32_t(3 + i));
    touch.Update(5000);
    return touch.IsGestureConsumed();
}

// At 99 still moves the far point is still kept and blocks the hold. At 100 it has been pushed out
// and the hold fires.
TEST(CMultiTouchBase, KeepsAtMostOneHundredEarlierPositions) {
    EXPECT_FALSE(HoldAfterStillMoves(99));
    EXPECT_TRUE(HoldAfterStillMoves(100));
}

// A move and a lift for unknown ids 9 and 7 change nothing. Touch 1, looked up by its id, still
// has its first position.
TEST(CMultiTouchBase, UnknownFingersAreIgnored) {
    CMultiTouchBase touch;
    touch.OnTouchDown(1, {5, 5}, 0);
    touch.OnTouchMove(9, {100, 100}, 10);
    touch.OnTouchUp(7, {0, 0}, 20);
    EXPECT_EQ(touch.GetTouchCount(), 1);
    EXPECT_EQ(touch.GetTouchPoints().at(1).x, 5);
}

}  // namespace
}  // namespace korvane
