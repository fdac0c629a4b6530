// Editing rules of the single-line text field.
#include "input/text_field.h"

#include <algorithm>

#include "input/utf8_edit.h"
#include "platform/input_device.h"

namespace korvane {

CTextField::~CTextField() {
    // Text input is started only by the first Create, so it is stopped only when that happened.
    if (m_created) m_device.StopTextInput();
}

void CTextField::Create(const TRect<int>& rect, const std::string& text, uint32_t now) {
    m_rect = rect;
    if (!m_created) {
        m_created = true;
        m_creationTime = now;
        m_text.clear();
        // Going through Insert drops control characters and cuts the initial text to the byte
        // limit, as with typed text.
        Insert(text);
        m_anchor = m_caret = 0;  // the control shows a new text from its start
        m_device.StartTextInput();
    }
    // Runs on every call, so the device always holds the field's current rectangle.
    UpdateInputRect();
}

void CTextField::UpdateInputRect() { m_device.SetTextInputRect(m_rect); }

void CTextField::NotifyChange() {
    if (m_onChange) m_onChange(m_text);
}

bool CTextField::DeleteSelection() {
    size_t begin = GetSelectionBegin();
    size_t end = GetSelectionEnd();
    if (begin == end) return false;
    m_text.erase(begin, end - begin);
    m_caret = m_anchor = begin;
    return true;
}

// Control characters are not entered; a text that would pass the limit is
// cut at the last whole character that fits.
void CTextField::Insert(const std::string& typed) {
    DeleteSelection();
    std::string clean;
    for (char c : typed) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
    }
    // The min keeps the room at 0 rather than wrapping when the text is already at or over the
    // limit.
    size_t room = kMaxTextBytes - std::min(kMaxTextBytes, m_text.size());
    if (clean.size() > room) {
        size_t cut = room;
        while (cut > 0 && IsUtf8Continuation(clean[cut])) --cut;
        clean.resize(cut);
    }
    m_text.insert(m_caret, clean);
    m_caret += clean.size();
    m_anchor = m_caret;
}

void CTextField::MoveCaret(size_t pos, bool extend) {
    m_caret = pos;
    if (!extend) m_anchor = pos;
}

bool CTextField::HandleKey(int code, uint8_t modifiers, uint32_t now) {
    bool shift = (modifiers & kModShift) != 0;
    // Checked before the switch, so Alt with any key, Return included, never edits or commits.
    if (modifiers & kModAlt) {
        if (code == kKeyF4 && m_onClose) m_onClose();
        return true;
    }
    switch (code) {
        case kKeyReturn:
            NotifyChange();
            // Example: created at 5000 ms, Enter at 6000 only passes the text on (1000 is not more
            // than 1000); at 6001 it also commits.
            if (uint32_t(now - m_creationTime) > kCommitGuardMs && m_onCommit) m_onCommit();
            return true;
        case kKeyBack:
            NotifyChange();
            // A selection is removed whole; only without one does Backspace take the whole
            // character before the caret.
            if (!DeleteSelection() && m_caret > 0) {
                size_t start = Utf8Previous(m_text, m_caret);
                m_text.erase(start, m_caret - start);
                m_caret = m_anchor = start;
            }
            return true;
        case kKeyDelete:
            if (!DeleteSelection() && m_caret < m_text.size()) {
                m_text.erase(m_caret, Utf8Next(m_text, m_caret) - m_caret);
                m_anchor = m_caret;
            }
            return true;
        case kKeyLeft:
            // Without Shift, a selection collapses to its left end instead of moving. With Shift
            // or no selection, the caret steps one whole character, and the anchor follows only
            // without Shift.
            MoveCaret(shift || m_caret == m_anchor ? Utf8Previous(m_text, m_caret) : GetSelectionBegin(), shift);
            return true;
        case kKeyRight:
            MoveCaret(shift || m_caret == m_anchor ? Utf8Next(m_text, m_caret) : GetSelectionEnd(), shift);
            return true;
        case kKeyHome:
            MoveCaret(0, shift);
            return true;
        case kKeyEnd:
            MoveCaret(m_text.size(), shift);
            return true;
        case kKeyA:
            // Returns false, so a plain A is left to the caller.
            if (!(modifiers & kModControl)) return false;
            m_anchor = 0;
            m_caret = m_text.size();
            return true;
        default:
            return false;
    }
}

bool CTextField::HandleEvent(const SInputEvent& event, uint32_t now) {
    if (!m_created) return false;
    switch (event.kind) {
        case EInputEventKind::KeyPress:
            // While composing, the input method owns the keys.
            if (!m_composition.empty()) return false;
            return HandleKey(event.code, event.modifiers, now);
        case EInputEventKind::TextInput:
            // Committed text ends the composition, which lets key presses through again.
            m_composition.clear();
            NotifyChange();
            Insert(event.text);
            return true;
        case EInputEventKind::TextEditing:
            // An empty composition text ends composing.
            m_composition = event.text;
            return true;
        default:
            return false;
    }
}

}  // namespace korvane
