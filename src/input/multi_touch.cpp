// Touch availability and the gesture-to-key-code mapping of the engine.
#include "input/multi_touch.h"

#include "input/input_base.h"
#include "platform/input_device.h"

namespace korvane {

bool CMultiTouch::IsTouchRegistered() const { return m_device.HasTouch(); }

// At most one of the three finger codes stays pressed: the one matching the count is queued down
// and the other two cleared. Four or more fingers clear all three.
void CKorvaneTouch::OnGestureDown(int count) {
    switch (count) {
        case 1:
            m_input.QueueKeyState(kKeyLeftButton, true);
            m_input.ClearKey(kKeyTwoFingers);
            m_input.ClearKey(kKeyThreeFingers);
            // A one-finger gesture moves the mouse point with the finger; every other count
            // returns the point to (−1, −1) below.
            m_input.SetMouseClientPoint(GetSingleTouchPoint());
            return;
        case 2:
            m_input.ClearKey(kKeyLeftButton);
            m_input.QueueKeyState(kKeyTwoFingers, true);
            m_input.ClearKey(kKeyThreeFingers);
            break;
        case 3:
            m_input.ClearKey(kKeyLeftButton);
            m_input.ClearKey(kKeyTwoFingers);
            m_input.QueueKeyState(kKeyThreeFingers, true);
            break;
        default:
            m_input.ClearKey(kKeyLeftButton);
            m_input.ClearKey(kKeyTwoFingers);
            m_input.ClearKey(kKeyThreeFingers);
            break;
    }
    m_input.SetMouseClientPoint({-1, -1});
}

void CKorvaneTouch::OnTouchHold() {
    // After a hold the gesture is consumed and OnGestureUp never follows, so the primary button is
    // cleared here rather than released.
    m_input.ClearKey(kKeyLeftButton);
    m_input.QueueKeyClick(kKeyTouchHold);
}

void CKorvaneTouch::OnGestureMove() { m_input.SetMouseClientPoint(GetSingleTouchPoint()); }

void CKorvaneTouch::OnGestureUp(int count) {
    static constexpr int kCodes[] = {kKeyLeftButton, kKeyTwoFingers, kKeyThreeFingers};
    // Counts outside 1..3 pressed no code in OnGestureDown, so none is released.
    if (count >= 1 && count <= 3) m_input.QueueKeyState(kCodes[count - 1], false);
}

void CKorvaneTouch::OnFlick(EFlick direction, TPoint<int>) {
    // Indexed in EFlick order, so Up, Right, Down and Left give 151, 152, 153 and 154.
    static constexpr int kCodes[] = {kKeyFlickUp, kKeyFlickRight, kKeyFlickDown, kKeyFlickLeft};
    m_input.QueueKeyClick(kCodes[size_t(direction)]);
    // A flick suppresses OnGestureUp, so the pressed finger codes are cleared here instead.
    m_input.ClearKey(kKeyLeftButton);
    m_input.ClearKey(kKeyTwoFingers);
}

}  // namespace korvane
