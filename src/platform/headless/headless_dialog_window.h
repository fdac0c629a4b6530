// The dialog window of headless runs.
//
// Supports: open and close with the title, place and size asked for, the
// last picture kept for tests, events queued by tests, and the answers of
// the input script ("dialog ok", "dialog cancel", "dialog text TEXT")
// while a dialog is open. Nothing is shown anywhere.
#pragma once

#include <deque>
#include <vector>

#include "platform/dialog_window.h"
#include "platform/headless/scripted_input_device.h"

namespace korvane {

class CHeadlessDialogWindow final : public IDialogWindow {
public:
    // `script` (may be null) gives the answers; it must outlive this object.
    explicit CHeadlessDialogWindow(CScriptedInputDevice* script) : m_script(script) {}

    bool Open(const std::string& title, TPoint<int> clientAt, TPoint<int> clientSize) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;
    bool PopEvent(SInputEvent& event) override;
    void StartTextInput() override { m_textInput = true; }
    void StopTextInput() override { m_textInput = false; }
    std::optional<SScriptedDialogAnswer> TakeScriptedAnswer() override;

    // Test hooks.
    void QueueEvent(SInputEvent event) { m_events.push_back(std::move(event)); }
    const std::string& Title() const { return m_title; }
    TPoint<int> ClientAt() const { return m_clientAt; }
    TPoint<int> ClientSize() const { return m_clientSize; }
    bool IsTextInputStarted() const { return m_textInput; }
    int OpenCount() const { return m_openCount; }
    // The last picture, B, G, R, A rows without padding; empty before one.
    const std::vector<uint8_t>& Picture() const { return m_picture; }
    TPoint<int> PictureSize() const { return m_pictureSize; }

private:
    CScriptedInputDevice* m_script;
    bool m_open = false;
    bool m_textInput = false;
    int m_openCount = 0;
    std::string m_title;
    TPoint<int> m_clientAt;
    TPoint<int> m_clientSize;
    std::deque<SInputEvent> m_events;
    std::vector<uint8_t> m_picture;
    TPoint<int> m_pictureSize;
};

}  // namespace korvane
