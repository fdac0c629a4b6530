// The pointer as the display tree sees it, read from the engine's input.
#pragma once

#include "display/pointer_state.h"
#include "input/korvane_input.h"
#include "platform/input_device.h"

namespace korvane {

class CEnginePointerState final : public IPointerState {
public:
    explicit CEnginePointerState(CKorvaneInput& input) : m_input(input) {}

    TPoint<float> GetCursor() const override {
        if (!m_input.IsMouseInClient()) return {-1.0f, -1.0f};
        return m_input.GetMousePoint();
    }
    bool IsLeftDownEdge() const override { return m_input.IsDownEdge(kKeyLeftButton); }
    bool IsLeftHeld() const override { return m_input.IsDown(kKeyLeftButton); }
    // A click is the decide edge of the left button: the press, or the
    // release when presses and releases were queued within one frame.
    bool IsLeftClicked() const override { return m_input.IsDecide(kKeyLeftButton); }
    bool IsInputIgnored() const override { return m_ignoreInput; }
    void SetInputIgnored(bool ignored) { m_ignoreInput = ignored; }

private:
    CKorvaneInput& m_input;
    bool m_ignoreInput = false;
};

}  // namespace korvane
