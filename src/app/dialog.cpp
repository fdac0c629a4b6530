// CDialog: placing the dialog, its keys and clicks, and the answer.
#include "app/dialog.h"

#include <algorithm>

#include "input/text_field.h"

namespace korvane {

namespace {

// The text field's view of the dialog window: typed text is switched on
// and off there; the field reads nothing else from a device.
class CDialogFieldInput final : public IInputDevice {
public:
    // Holds a reference, so the window must outlive this object.
    explicit CDialogFieldInput(IDialogWindow& window) : m_window(window) {}
    // Every query answers as if nothing were pressed or pointed at; CDialog hands events to the
    // field itself through CTextField::HandleEvent.
    bool IsKeyDown(int) const override { return false; }
    TPoint<int> GetMouseClientPoint() const override { return {-1, -1}; }
    TPoint<int> GetClientSize() const override { return {}; }
    bool HasFocus() const override { return true; }
    bool PopEvent(SInputEvent&) override { return false; }
    void StartTextInput() override { m_window.StartTextInput(); }
    void StopTextInput() override { m_window.StopTextInput(); }

private:
    IDialogWindow& m_window;
};

constexpr int kKeyTab = 9;  // the engine names no other use of it

// Splits on '\n' only and keeps empty pieces: "a\n\nb" gives three lines and "" gives one empty
// line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The right and bottom edges are excluded, so a rect of width 0 contains no point.
bool Contains(const TRect<int>& rect, TPoint<int> point) {
    return point.x >= rect.left && point.y >= rect.top && point.x < rect.left + rect.width &&
           point.y < rect.top + rect.height;
}

}  // namespace

CDialog::CDialog(IDialogWindow& window, std::shared_ptr<IFieldTextRenderer> text)
    : m_window(window), m_text(std::move(text)), m_fieldInput(std::make_unique<CDialogFieldInput>(window)) {}

CDialog::~CDialog() { Close(); }

// Width comes from the longest line counted in bytes, at least kMinChars; an editable dialog uses
// kMinChars alone. The 20 and 60 are the margins GetTextBoxRect takes away again.
TPoint<int> CDialog::ClientSizeFor(const std::string& utf8Message, bool editable) {
    const std::vector<std::string> lines = SplitLines(utf8Message);
    size_t chars = kMinChars;
    if (!editable) {
        for (const std::string& line : lines) chars = std::max(chars, line.size());
    }
    // A message longer than any screen is cut to the parent's size anyway.
    chars = std::min<size_t>(chars, 100000);
    const size_t rows = std::min<size_t>(lines.size(), 100000);
    return {int(chars) * kCharWidth + 20, int(rows) * kLineHeight + 60};
}

bool CDialog::Show(const TRect<int>& parentClient, const SDialogRequest& request, IEngineShell::FDialogClosed onClose,
                   uint32_t now) {
    // Returns false only once the dialog is shown; true means nothing was shown: it was already
    // open, the parent was empty, or the window or picture could not be made.
    if (m_open || parentClient.width <= 0 || parentClient.height <= 0) return true;
    TPoint<int> size = ClientSizeFor(request.message, request.editable);
    size.x = std::min(size.x, parentClient.width);
    size.y = std::min(size.y, parentClient.height);
    // Centered in the parent: an 800 by 600 parent at 0,0 with a 300 by 100 dialog places it at
    // 250, 250.
    const TPoint<int> at{parentClient.left + (parentClient.width - size.x) / 2,
                         parentClient.top + (parentClient.height - size.y) / 2};
    if (m_window.Open(request.title, at, size)) return true;
    // If the picture cannot be made, the window just opened is closed again so nothing is left
    // half open.
    if (m_picture.Create(size.x, size.y, ISurface::kPixelBits32Opaque, 0)) {
        m_window.Close();
        return true;
    }
    // State is set only after both window and picture exist.
    m_open = true;
    m_size = size;
    m_editable = request.editable;
    m_twoButtons = request.twoButtons;
    m_message = request.message;
    m_lines = SplitLines(request.message);
    m_onClose = std::move(onClose);
    m_shownAt = now;
    // An editable dialog starts with the message as the field's text and focus in the field.
    if (m_editable) {
        StartField(request.message, now);
        m_focus = kTextBox;
    } else {
        m_focus = kOk;
    }
    Paint();
    return false;
}

void CDialog::StartField(const std::string& text, uint32_t now) {
    m_field.reset();  // a new field: its text is replaced, not edited
    m_field = std::make_unique<CTextField>(*m_fieldInput);
    m_field->Create(GetTextBoxRect(), text, now);
}

void CDialog::Close() {
    // The callback is dropped without being called, so closing this way, by the destructor too,
    // gives no answer.
    if (!m_open) return;
    m_field.reset();
    m_window.Close();
    m_open = false;
    m_onClose = nullptr;
}

TRect<int> CDialog::GetTextBoxRect() const {
    TRect<int> rect;
    rect.left = 10;
    rect.top = 10;
    rect.width = std::max(0, m_size.x - 20);
    rect.height = std::max(0, m_size.y - 60);
    return rect;
}

TRect<int> CDialog::GetButtonRect(EControl button) const {
    TRect<int> rect;
    // Buttons sit 40 pixels above the bottom. With one button, OK is centered and Cancel gets
    // width 0, so no click falls in it; with two, each is centered in its half, so for width 300
    // and a button width of 80, OK starts at 35 and Cancel at 185.
    rect.top = m_size.y - 40;
    rect.width = kButtonWidth;
    rect.height = kButtonHeight;
    if (!m_twoButtons) {
        rect.left = (m_size.x - kButtonWidth) / 2;
        if (button != kOk) rect.width = 0;
        return rect;
    }
    rect.left = (m_size.x / 2 - kButtonWidth) / 2;
    if (button == kCancel) rect.left += m_size.x / 2;
    return rect;
}

// A non-editable dialog answers with its message unchanged.
std::string CDialog::GetText() const { return m_field ? m_field->GetText() : m_message; }

void CDialog::Update(uint32_t now) {
    if (!m_open) return;
    // Automation answers on purpose at the frame it names: the guard
    // against keys held from the game does not apply.
    if (std::optional<SScriptedDialogAnswer> answer = m_window.TakeScriptedAnswer()) {
        // A scripted text replaces the field's contents before the answer, so GetText in Finish
        // returns it.
        if (answer->text && m_editable) StartField(*answer->text, now);
        Finish(answer->result);
        return;
    }
    SInputEvent event;
    while (m_open && m_window.PopEvent(event)) HandleEvent(event, now);
    // Drawn every frame: a window system may lose the picture (covered,
    // moved off screen) without telling, and the dialog is small.
    if (m_open) Paint();
}

void CDialog::HandleEvent(const SInputEvent& event, uint32_t now) {
    // Tab, Return, Escape and left clicks are handled here and never reach the field; Space
    // answers only when a button has focus and otherwise goes on to the field.
    if (event.kind == EInputEventKind::KeyPress) {
        switch (event.code) {
        case kKeyTab: MoveFocus(); return;
        case kKeyReturn: Answer(1, now); return;
        case kKeyEscape: Answer(0, now); return;
        case kKeyLeftButton:
            if (Contains(GetButtonRect(kOk), event.point)) {
                Answer(1, now);
            } else if (m_twoButtons && Contains(GetButtonRect(kCancel), event.point)) {
                Answer(0, now);
            } else if (Contains(GetTextBoxRect(), event.point)) {
                m_focus = kTextBox;
            }
            return;
        case kKeySpace:
            if (m_focus != kTextBox) {
                Answer(m_focus == kOk ? 1 : 0, now);
                return;
            }
            break;
        default: break;
        }
    }
    if (m_focus == kTextBox && m_field) m_field->HandleEvent(event, now);
}

// Focus cycles from text box to OK, to Cancel only when there are two buttons, then back to the
// text box.
void CDialog::MoveFocus() {
    if (m_focus == kTextBox) {
        m_focus = kOk;
    } else if (m_focus == kOk && m_twoButtons) {
        m_focus = kCancel;
    } else {
        m_focus = kTextBox;
    }
}

void CDialog::Answer(int result, uint32_t now) {
    // Answers within kGuardMs of showing are ignored; unsigned subtraction keeps this right across
    // a wrap of the millisecond counter: shown at 0xFFFFFF00 and now 0x10 gives 0x110.
    if (now - m_shownAt < kGuardMs) return;
    Finish(result);
}

void CDialog::Finish(int result) {
    // Read before Close, which destroys the field holding the typed text.
    const std::string text = GetText();
    // Taken before closing: the answer may lead to another dialog.
    IEngineShell::FDialogClosed onClose = std::move(m_onClose);
    Close();
    if (onClose) onClose(result, text);
}

}  // namespace korvane
