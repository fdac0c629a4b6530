// An input device whose held keys, pointer and events the test sets directly.
#pragma once

#include <bitset>
#include <deque>
#include <string>
#include <vector>

#include "platform/input_device.h"

namespace korvane::testing_input {

class CFakeInputDevice final : public IInputDevice {
public:
    // One bit per key code. IsKeyDown reads it only for codes in [0, kKeyCodeCount), so a negative
    // or too-large code reads as up instead of reaching bitset::test, which would throw.
    std::bitset<kKeyCodeCount> down;
    TPoint<int> mouse{10, 10};
    TPoint<int> clientSize{640, 480};
    bool focus = true;
    std::deque<SInputEvent> events;
    bool textInput = false;
    // Tests compare this list against the exact sequence of show and hide requests. That lets them
    // check that an unchanged state is not sent to the device a second time.
    std::vector<bool> cursorCalls;  // every SetCursorVisible argument
    TRect<int> inputRect;

    bool IsKeyDown(int code) const override { return code >= 0 && code < kKeyCodeCount && down.test(size_t(code)); }
    TPoint<int> GetMouseClientPoint() const override { return mouse; }
    TPoint<int> GetClientSize() const override { return clientSize; }
    bool HasFocus() const override { return focus; }
    // Hands events out first in, first out. It returns false once the queue is empty, which is
    // where a dispatch loop stops reading.
    bool PopEvent(SInputEvent& event) override {
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }
    void StartTextInput() override { textInput = true; }
    void StopTextInput() override { textInput = false; }
    void SetTextInputRect(const TRect<int>& rect) override { inputRect = rect; }
    void SetCursorVisible(bool visible) override { cursorCalls.push_back(visible); }
};

// Frame times of a 60 frames-per-second loop, in milliseconds.
inline uint32_t FrameTime(int frame) { return uint32_t(frame * 1000 / 60); }

// Modifiers default to none. Passing kModAlt, for example, builds the Alt+Enter press that the
// entry and key configuration tests use.
inline SInputEvent KeyPress(int code, uint8_t modifiers = 0) {
    return {.kind = EInputEventKind::KeyPress, .code = code, .modifiers = modifiers};
}

// The caller picks the kind, so the same helper builds both committed TextInput events and
// TextEditing composition updates.
inline SInputEvent Text(EInputEventKind kind, std::string text) {
    SInputEvent event{.kind = kind};
    event.text = std::move(text);
    return event;
}

}  // namespace korvane::testing_input
