// The engine's input object: polling the device, game-pad states and the query rules.
#include "input/input.h"

#include "input/multi_touch_base.h"

namespace korvane {

CInput::CInput(IInputDevice& device, std::shared_ptr<CMultiTouchBase> touch)
    : m_device(device), m_touch(std::move(touch)) {}

void CInput::Update(uint32_t now) {
    m_device.Poll();
    CInputBase::Update(now);
    // Without a pad every pad code reads as up, so a pad unplugged while a
    // button is held releases it instead of leaving it held for ever.
    for (int i = 0; i < kPadCodes; ++i) {
        Advance(m_padStates[size_t(i)], m_padPressTimes[size_t(i)], m_device.IsKeyDown(kPadFirstCode + i), now,
                GetRepeatDelay());
    }
}

void CInput::Reset() {
    CInputBase::Reset();
    m_padStates.fill(EKeyState::Up);
    m_padPressTimes.fill(0);
}

bool CInput::PollKey(int code, bool& down) {
    // A finger on the screen drives the primary button through the queue.
    if (code == kKeyLeftButton && m_touch && m_touch->GetTouchCount() > 0) return false;
    down = m_device.IsKeyDown(code);
    return true;
}

bool CInput::IsAnswering(int code) {
    if (!m_device.HasFocus()) return false;
    if ((code == kKeyLeftButton || code == kKeyRightButton) && !IsMouseInClient()) return false;
    return true;
}

EKeyState CInput::StateOf(int code) const {
    if (IsPadCode(code)) return m_padStates[size_t(code - kPadFirstCode)];
    return GetKeyState(code);
}

bool CInput::ConsumeWheel(int code, bool answer) {
    if (answer && (code == kKeyWheelForward || code == kKeyWheelBackward)) SetKeyState(code, EKeyState::Up);
    return answer;
}

bool CInput::IsPush(int code) {
    if (!IsAnswering(code)) return false;
    EKeyState s = StateOf(code);
    return ConsumeWheel(code, s == EKeyState::Pressed || s == EKeyState::Repeating);
}

bool CInput::IsDown(int code) {
    if (!IsAnswering(code)) return false;
    EKeyState s = StateOf(code);
    return ConsumeWheel(code, s == EKeyState::Pressed || s == EKeyState::Held || s == EKeyState::Repeating);
}

bool CInput::IsDownEdge(int code) {
    if (!IsAnswering(code)) return false;
    return ConsumeWheel(code, StateOf(code) == EKeyState::Pressed);
}

bool CInput::IsUpEdge(int code) {
    if (!IsAnswering(code)) return false;
    return StateOf(code) == EKeyState::Released;
}

bool CInput::IsDecide(int code) {
    return HasQueuedStates(code) ? IsUpEdge(code) : IsDownEdge(code);
}

bool CInput::IsMouseInClient() {
    TPoint<int> p = m_device.GetMouseClientPoint();
    TPoint<int> size = m_device.GetClientSize();
    return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

TPoint<float> CInput::GetMousePoint() {
    SetMouseClientPoint(m_device.GetMouseClientPoint());
    return CInputBase::GetMousePoint();
}

TPoint<int> CInput::GetMouseClientPoint() {
    SetMouseClientPoint(m_device.GetMouseClientPoint());
    return CInputBase::GetMouseClientPoint();
}

}  // namespace korvane
