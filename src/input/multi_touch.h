// Touch input of the game window: gestures fed from the input device's finger events.
#pragma once

#include "input/multi_touch_base.h"

namespace korvane {

class CInputBase;
class IInputDevice;

// The platform side of touch. Finger events reach OnTouchDown/Move/Up
// through the input event router; touch counts as available when the device
// reports a touch screen (the engine's touch-availability system value).
class CMultiTouch : public CMultiTouchBase {
public:
    // `device` must outlive the object.
    explicit CMultiTouch(IInputDevice& device) : m_device(device) {}

    bool IsTouchRegistered() const;

private:
    IInputDevice& m_device;
};

// Turns gestures into key codes of an input object: one finger drives the
// primary button (code 1), two and three fingers codes 139 and 140, a hold
// 143, flicks 151-154 (up, right, down, left).
class CKorvaneTouch final : public CMultiTouch {
public:
    // `device` and `input` must outlive the object.
    CKorvaneTouch(IInputDevice& device, CInputBase& input) : CMultiTouch(device), m_input(input) {}

protected:
    void OnGestureDown(int count) override;
    void OnTouchHold() override;
    void OnGestureMove() override;
    void OnGestureUp(int count) override;
    void OnFlick(EFlick direction, TPoint<int> first) override;

private:
    CInputBase& m_input;
};

}  // namespace korvane
