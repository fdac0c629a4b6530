// CDialog: the dialog window's layout, keys, buttons, text field and answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "engine/engine_shell.h"
#include "gfx/surface.h"
#include "platform/dialog_window.h"
#include "platform/input_device.h"
#include "text/field_text_renderer.h"

namespace korvane {

class CTextField;

// A question with "OK" (and "Cancel"), or a one-line text field, in a
// small window over the game window, drawn with the engine's own glyphs.
// Keys: Tab moves the focus text box → OK → Cancel → text box (OK → text
// box without Cancel); Enter answers 1 and Escape 0 wherever the focus is;
// Space presses the focused button; the text field takes the other keys.
// Keys and clicks answer only from half a second after the dialog
// appeared, so a key held from the game does not answer it; scripted
// answers (headless automation) count at once. Answering closes the
// dialog, then calls onClose once.
class CDialog {
public:
    static constexpr int kMinChars = 22;       // narrowest text box, in characters
    static constexpr int kCharWidth = 10;      // pixels per character
    static constexpr int kLineHeight = 20;     // pixels per message line
    static constexpr uint32_t kGuardMs = 500;  // answers ignored before this
    static constexpr int kFontPixels = 20;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 30;
    enum EControl : int { kTextBox = 0, kOk = 1, kCancel = 2 };

    // `window` and `text` must outlive the dialog.
    CDialog(IDialogWindow& window, std::shared_ptr<IFieldTextRenderer> text);
    ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // The client size for a message: width = characters × 10 + 20 (the
    // longest line in bytes, at least 22; 22 for a text field), height =
    // lines × 20 + 60.
    static TPoint<int> ClientSizeFor(const std::string& utf8Message, bool editable);

    // Opens the dialog centred over `parentClient` (screen pixels), no
    // larger than it. True on failure: open already, an empty parent, or
    // a window that cannot be made.
    bool Show(const TRect<int>& parentClient, const SDialogRequest& request, IEngineShell::FDialogClosed onClose,
              uint32_t now);
    // Closes without answering.
    void Close();
    bool IsOpen() const { return m_open; }
    // One frame: scripted answers, then the window's events, then the
    // picture.
    void Update(uint32_t now);

    EControl GetFocus() const { return m_focus; }
    TPoint<int> GetClientSize() const { return m_size; }
    TRect<int> GetButtonRect(EControl button) const;
    TRect<int> GetTextBoxRect() const;
    // The text the answer would carry now (UTF-8).
    std::string GetText() const;

private:
    void HandleEvent(const SInputEvent& event, uint32_t now);
    // A key or click: ignored within the guard time after the dialog appeared.
    void Answer(int result, uint32_t now);
    // Reads the text, closes, then calls onClose.
    void Finish(int result);
    void MoveFocus();
    void Paint();
    void StartField(const std::string& text, uint32_t now);

    IDialogWindow& m_window;
    std::shared_ptr<IFieldTextRenderer> m_text;
    std::unique_ptr<IInputDevice> m_fieldInput;  // the field's view of the dialog window
    std::unique_ptr<CTextField> m_field;         // editable form only
    bool m_open = false;
    bool m_editable = false;
    bool m_twoButtons = false;
    std::vector<std::string> m_lines;  // read-only form
    std::string m_message;
    IEngineShell::FDialogClosed m_onClose;
    uint32_t m_shownAt = 0;
    EControl m_focus = kOk;
    TPoint<int> m_size;
    CSurface m_picture;
};

}  // namespace korvane
