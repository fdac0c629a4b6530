// Input for headless runs, read from a script of events by frame number.
//
// Supports: keys and mouse buttons by name, pointer moves, clicks, wheel
// notches, typed and composed text, touch fingers, focus changes. The game
// pad and cursor visibility are not simulated (no pad; the cursor calls are
// ignored). The client area has a fixed size given at creation.
//
// Script format: one event per line, `FRAME EVENT ARGS`, fields separated by
// spaces or tabs; blank lines and lines starting with `#` are skipped. FRAME
// is the decimal frame number (0 is the first frame). Events:
//   click X Y [BUTTON]     move to (X, Y), press BUTTON (default left) at
//                          FRAME and release it at FRAME+1
//   down BUTTON [X Y]      press a mouse button (after moving to X, Y)
//   up BUTTON [X Y]        release a mouse button
//   move X Y               move the pointer
//   key NAME               press key NAME at FRAME, release it at FRAME+1
//   key-down NAME          press and hold key NAME
//   key-up NAME            release key NAME
//   wheel N                one wheel notch: 1 forward (up), -1 backward
//   text TEXT              typed UTF-8 text: the rest of the line after one
//                          separator, spaces included
//   compose [TEXT]         the input method's composition; none ends it
//   touch-down ID X Y      finger ID (0 upwards) touches at (X, Y)
//   touch-move ID X Y
//   touch-up ID [X Y]      lifts the finger (gestures use its last move)
//   focus 0|1              the game window loses or gains the focus
//   dialog ok|cancel       answers the dialog window with OK or Cancel
//   dialog text TEXT       types UTF-8 TEXT (the rest of the line) into
//                          the dialog's text field, replacing its text,
//                          and answers OK. An answer waits until a
//                          dialog is open and is taken by the next one
//                          (at once: the half-second guard of the
//                          dialog's keys does not apply)
// BUTTON is left, right, middle, x1 or x2. NAME is a key name of
// platform/input_device.h (RETURN, ESCAPE, SPACE, A, F1, PAD1, ...) or a
// code 0-319. Coordinates are window client pixels.
// Example:
//   30 click 100 200
//   45 key RETURN
//   60 text こんにちは
//   70 wheel -1
//   80 touch-down 0 100 200
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_window.h"
#include "platform/input_device.h"

namespace korvane {

enum class EScriptedAction : uint8_t {
    KeyDown,
    KeyUp,
    Move,
    Wheel,
    Text,
    Compose,
    TouchDown,
    TouchMove,
    TouchUp,
    Focus,
    Dialog,
};

// One primitive action; a click or a key line becomes two of them.
struct SScriptedInput {
    uint32_t frame = 0;
    EScriptedAction action = EScriptedAction::Move;
    int code = 0;            // key code; the wheel direction (1, -1); focus 0/1; dialog answer 1/0
    bool hasPoint = false;   // whether `point` is given (buttons, touch-up)
    TPoint<int> point;
    int64_t touchId = 0;
    std::string text;
    int line = 0;            // source line, from 1
};

class CScriptedInputDevice final : public IInputDevice {
public:
    static constexpr int kMaxCoordinate = 1000000;      // pixels, either sign
    static constexpr uint32_t kMaxFrame = 1000000000;   // about 190 days at 60 frames/s
    static constexpr int64_t kMaxTouchId = 2147483647;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    explicit CScriptedInputDevice(TPoint<int> clientSize) : m_clientSize(clientSize) {}

    // Parses a script into actions ordered by frame (lines of one frame keep
    // their order). Returns true on failure with `error` naming the line,
    // e.g. "line 3: unknown event \"klik\"".
    static bool Parse(std::string_view script, std::vector<SScriptedInput>& actions, std::string& error);
    // Parse, replacing the actions; true on failure.
    bool Load(std::string_view script, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    // Applies, in order, every action of the frames up to `frame` not yet
    // applied. Called at the start of each frame with its number.
    void AdvanceFrame(uint32_t frame);
    // The frame of the last action (0 without actions).
    uint32_t GetLastFrame() const { return m_actions.empty() ? 0 : m_actions.back().frame; }
    bool IsFinished() const { return m_next >= m_actions.size(); }

    bool IsKeyDown(int code) const override;
    TPoint<int> GetMouseClientPoint() const override { return m_mouse; }
    // Moves the simulated pointer as a warp in a window does: the position
    // and a move event, so roll-overs follow.
    void WarpMouse(TPoint<int> clientPoint) override;
    TPoint<int> GetClientSize() const override { return m_clientSize; }
    // The window's client area changed (created, full screen).
    void SetClientSize(TPoint<int> size) { m_clientSize = size; }
    bool HasFocus() const override { return m_focus; }
    bool HasTouch() const override { return true; }
    bool PopEvent(SInputEvent& event) override;
    void StartTextInput() override { m_textInput = true; }
    void StopTextInput() override { m_textInput = false; }
    bool IsTextInputStarted() const { return m_textInput; }
    // The oldest dialog answer the script gave so far (the dialog window
    // takes it while a dialog is open).
    std::optional<SScriptedDialogAnswer> TakeDialogAnswer();

private:
    void Apply(const SScriptedInput& action);
    uint8_t Modifiers() const;
    void Push(SInputEvent event) { m_events.push_back(std::move(event)); }

    TPoint<int> m_clientSize;
    TPoint<int> m_mouse;
    bool m_focus = true;
    bool m_textInput = false;
    std::bitset<kKeyCodeCount> m_down;
    std::vector<SScriptedInput> m_actions;
    size_t m_next = 0;
    std::deque<SInputEvent> m_events;
    std::deque<SScriptedDialogAnswer> m_dialogAnswers;
};

}  // namespace korvane
