// The dialog window: a small second window over the game window that shows
// pictures the application draws and hands back the keys and text typed
// into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/rect.h"
#include "platform/input_device.h"

namespace korvane {

// An answer given by automation instead of a player (headless runs).
struct SScriptedDialogAnswer {
    int result = 1;                   // 1 OK, 0 Cancel
    std::optional<std::string> text;  // UTF-8; set: the text field's text first
};

// Main thread only. Events reach the dialog in the game window's event pass
// (IPlatformWindow::PollEvents); the application reads them afterwards.
class IDialogWindow {
public:
    virtual ~IDialogWindow() = default;

    // Opens the window with a client area of `clientSize` whose top-left
    // lies at `clientAt` (screen pixels), above the game window, with a
    // caption bar showing the UTF-8 `title` and no close button that
    // works. True on failure (the reason is on stderr).
    virtual bool Open(const std::string& title, TPoint<int> clientAt, TPoint<int> clientSize) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Shows `width` × `height` pixels of B, G, R, A bytes (rows `pitch`
    // bytes apart) in the client area. True when it could not.
    virtual bool Present(const uint8_t* pixels, int width, int height, int pitch) = 0;
    // Key presses (KeyPress with the engine's key codes and modifiers),
    // typed text (TextInput), composition (TextEditing) and left-button
    // presses (KeyPress of code 1 with `point` in client pixels) since the
    // last call, oldest first; false when there are none.
    virtual bool PopEvent(SInputEvent& event) = 0;
    // Typed text is delivered while on.
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // Headless runs: the next answer the input script gives while the
    // dialog is open. Desktop windows have none.
    virtual std::optional<SScriptedDialogAnswer> TakeScriptedAnswer() { return std::nullopt; }
};

}  // namespace korvane
