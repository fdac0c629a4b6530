// IEngineShell: what the engine asks of the application around it (the
// window's title and state, the dialog window, opening addresses).
#pragma once

#include <functional>
#include <string>

namespace korvane {

// A question for the dialog window. Texts are UTF-8.
struct SDialogRequest {
    std::string title;
    std::string message;  // with `editable`, the text field's first text
    bool twoButtons = false;  // "OK" and "Cancel"; else "OK" alone
    bool editable = false;    // a one-line text field instead of the message
};

// Implemented by the application shell; main thread only. An engine
// without a shell (tools, unit tests) has no window: titles go nowhere,
// the window is neither full screen nor minimised and cannot become so, a
// dialog cannot open and no address is opened.
class IEngineShell {
public:
    // The answer: 1 for OK (or Enter), 0 for Cancel (or Escape); the text
    // of the text field (UTF-8), the message when the field was read-only.
    using FDialogClosed = std::function<void(int result, const std::string& utf8Text)>;

    virtual ~IEngineShell() = default;

    // The game window's title (also in the task bar); UTF-8.
    virtual void SetTitle(const std::string& utf8Title) = 0;
    virtual bool IsFullScreen() = 0;
    // Asks for the game window in full screen or back in its window (as
    // Alt+Enter does), done before the next frame. True when it cannot be.
    virtual bool SetFullScreen(bool on) = 0;
    virtual bool IsMinimised() = 0;
    // Asks for the window to be minimised or (when it is) restored, as the
    // player's own command would; done before the next frame.
    virtual void ToggleMinimised() {}

    // Opens the dialog over the game window. `onClose` runs once, when the
    // player answers (never for CloseDialog). True on failure: a dialog is
    // open already, or the game window has no area to place it over.
    virtual bool ShowDialog(const SDialogRequest& request, FDialogClosed onClose) = 0;
    virtual void CloseDialog() = 0;
    virtual bool IsDialogOpen() = 0;

    // Hands an address (already checked by the caller) to the desktop's
    // default handler. True when it could not be started.
    virtual bool OpenAddress(const std::string& address) = 0;
};

}  // namespace korvane
