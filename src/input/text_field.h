// A single-line text field over the game window: its text, caret, selection and composition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/rect.h"

namespace korvane {

class IInputDevice;
struct SInputEvent;

// The model of the field; the engine draws it from the getters (text,
// caret, selection, composition, rectangle in window pixels) with its own
// glyphs. Texts are UTF-8; the caret and selection are byte offsets that
// always lie on character boundaries.
//
// Keys: typed text replaces the selection at the caret; Backspace and Delete
// remove the selection or one character; Left, Right, Home and End move the
// caret, with Shift extending the selection; Ctrl+A selects everything.
// Typed text, Backspace and Enter first pass the text as it stands to
// on-change (so the variable receives the text before that character).
// Enter then commits, but only once more than a second has passed since
// the field appeared, so a key held from before does not commit it. Keys
// with Alt are swallowed; Alt+F4 asks for the main window to close.
class CTextField {
public:
    using FChange = std::function<void(const std::string&)>;
    using FAction = std::function<void()>;

    static constexpr uint32_t kCommitGuardMs = 1000;
    // The native single-line control's default limit.
    static constexpr size_t kMaxTextBytes = 32767;

    // `device` must outlive the object.
    explicit CTextField(IInputDevice& device) : m_device(device) {}
    ~CTextField();
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    void SetOnChange(FChange onChange) { m_onChange = std::move(onChange); }
    void SetOnCommit(FAction onCommit) { m_onCommit = std::move(onCommit); }
    void SetOnCloseRequest(FAction onClose) { m_onClose = std::move(onClose); }

    // The first call makes the field (noting `now` for the Enter guard) with
    // `text`; a later one only moves and resizes it.
    void Create(const TRect<int>& rect, const std::string& text, uint32_t now);
    bool IsCreated() const { return m_created; }
    // Takes key presses, typed text and composition; false for others.
    bool HandleEvent(const SInputEvent& event, uint32_t now);

    const TRect<int>& GetRect() const { return m_rect; }
    const std::string& GetText() const { return m_text; }
    size_t GetCaret() const { return m_caret; }
    // The selection as [begin, end); empty when they are equal.
    size_t GetSelectionBegin() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    size_t GetSelectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    const std::string& GetComposition() const { return m_composition; }
    uint32_t GetCreationTime() const { return m_creationTime; }

private:
    bool HandleKey(int code, uint8_t modifiers, uint32_t now);
    void NotifyChange();
    void Insert(const std::string& typed);
    bool DeleteSelection();
    void MoveCaret(size_t pos, bool extend);
    void UpdateInputRect();

    IInputDevice& m_device;
    FChange m_onChange;
    FAction m_onCommit;
    FAction m_onClose;
    bool m_created = false;
    TRect<int> m_rect;
    uint32_t m_creationTime = 0;
    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;  // the other end of the selection
    std::string m_composition;
};

}  // namespace korvane
