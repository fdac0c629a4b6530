// The engine's input object: keys, mouse and game pad polled from an input device.
#pragma once

#include <array>
#include <memory>

#include "input/input_base.h"
#include "platform/input_device.h"

namespace korvane {

class CMultiTouchBase;

// Polls an IInputDevice: codes 0-255 through the shared key states, codes
// 256-319 (the game pad) through states of their own with the same
// transitions and repeat delay. While the game window lacks the focus every
// state query answers false; the mouse buttons (1, 2) also answer false while
// the pointer is outside the client area. A wheel code answering true to
// IsPush, IsDown or IsDownEdge is consumed, so one notch answers once.
//
// Mouse buttons come from the device as logical buttons (the primary button
// is code 1 even when the system swaps them), so no swap is applied here.
class CInput : public CInputBase {
public:
    // `device` must outlive the object; `touch` may be empty.
    CInput(IInputDevice& device, std::shared_ptr<CMultiTouchBase> touch);

    void Update(uint32_t now) override;
    void Reset() override;
    bool IsPush(int code) override;
    bool IsDown(int code) override;
    bool IsDownEdge(int code) override;
    bool IsUpEdge(int code) override;
    bool IsDecide(int code) override;
    bool IsMouseInClient() override;
    // Both first refresh the position from the device's pointer.
    TPoint<float> GetMousePoint() override;
    TPoint<int> GetMouseClientPoint() override;

    IInputDevice& GetDevice() { return m_device; }
    const std::shared_ptr<CMultiTouchBase>& GetTouch() const { return m_touch; }
    // The touch object acts on this input object, so it is made second.
    void SetTouch(std::shared_ptr<CMultiTouchBase> touch) { m_touch = std::move(touch); }

protected:
    bool PollKey(int code, bool& down) override;
    TPoint<int> GetClientSize() override { return m_device.GetClientSize(); }

private:
    static constexpr int kPadCodes = kKeyCodeCount - kPadFirstCode;

    static bool IsPadCode(int code) { return code >= kPadFirstCode && code < kKeyCodeCount; }
    // Whether a query may answer true at all (focus, pointer over the window).
    bool IsAnswering(int code);
    EKeyState StateOf(int code) const;
    // One notch answers a single IsPush, IsDown or IsDownEdge.
    bool ConsumeWheel(int code, bool answer);

    IInputDevice& m_device;
    std::shared_ptr<CMultiTouchBase> m_touch;
    std::array<EKeyState, kPadCodes> m_padStates{};
    std::array<uint32_t, kPadCodes> m_padPressTimes{};
};

}  // namespace korvane
