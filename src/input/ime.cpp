// The printed text entry: editing, composition, candidates and commit.
#include "input/ime.h"

#include "input/utf8_edit.h"
#include "platform/input_device.h"

namespace korvane {

CIme::~CIme() { End(); }

void CIme::Start(std::shared_ptr<IImeView> view, std::string text) {
    // End runs first so a previous entry's text input is stopped and m_committed is cleared,
    // letting the new entry take events.
    End();
    m_view = std::move(view);
    m_text = std::move(text);
    m_active = true;
    m_device.StartTextInput();
    Refresh();
}

void CIme::End() {
    // StopTextInput is paired only with an earlier StartTextInput, so End on an idle entry leaves
    // the device alone.
    bool wasActive = m_active;
    m_active = false;
    m_committed = false;
    m_text.clear();
    m_composition.clear();
    m_candidates.clear();
    m_view.reset();
    if (wasActive) m_device.StopTextInput();
}

void CIme::Refresh() {
    // After a commit the page keeps showing the last state.
    if (!m_active || m_committed) return;
    if (m_onChange) m_onChange(m_text);
    if (!m_view) return;
    m_view->ClearPageNow();
    if (!m_text.empty()) m_view->Print(m_text, false);
    if (!m_composition.empty()) m_view->Print(m_composition, true);
    if (m_candidates.empty()) {
        m_view->Print("_", false);
        return;
    }
    m_view->NewLine();
    for (const std::string& candidate : m_candidates) {
        // With candidates {"a", "b"} and composition "b" the line reads "a [b] ".
        m_view->Print(candidate == m_composition ? "[" + candidate + "] " : candidate + " ", false);
    }
}

// Character codes below 30 are not entered: Backspace and Enter arrive as
// key presses, the other control codes mean nothing in a name or a line.
void CIme::AppendTyped(const std::string& typed) {
    size_t before = m_text.size();
    for (char c : typed) {
        if (static_cast<unsigned char>(c) >= 30) m_text.push_back(c);
    }
    // Refresh runs only when something was kept; typed text holding only control codes changes
    // nothing.
    if (m_text.size() != before) Refresh();
}

void CIme::Backspace() {
    // Utf8Previous gives the start of the last character, so a multi-byte character is removed
    // whole.
    m_text.erase(Utf8Previous(m_text, m_text.size()));
    Refresh();
}

void CIme::Commit() {
    if (m_onChange) m_onChange(m_text);
    m_committed = true;
    // The callback may end or destroy this entry, so it runs last.
    if (m_onCommit) m_onCommit();
}

bool CIme::HandleEvent(const SInputEvent& event) {
    if (!m_active || m_committed) return false;
    switch (event.kind) {
        case EInputEventKind::TextInput:
            // Typed text is the finished result, so any open composition and candidate list are
            // dropped before it is appended.
            m_composition.clear();
            m_candidates.clear();
            AppendTyped(event.text);
            return true;
        case EInputEventKind::TextEditing:
            m_composition = event.text;
            // An emptied composition also closes the candidate list.
            if (m_composition.empty()) m_candidates.clear();
            Refresh();
            return true;
        case EInputEventKind::KeyPress:
            // While composing, the input method owns these keys.
            if (!m_composition.empty()) return false;
            if (event.code == kKeyBack) {
                Backspace();
                return true;
            }
            // Alt+Enter returns false, leaving it to others.
            if (event.code == kKeyReturn && !(event.modifiers & kModAlt)) {
                Commit();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CIme::SetCandidates(std::vector<std::string> candidates, size_t selected) {
    if (!m_active || m_committed) return;
    m_candidates = std::move(candidates);
    // An out-of-range `selected` keeps the current composition.
    if (selected < m_candidates.size()) m_composition = m_candidates[selected];
    Refresh();
}

void CIme::CloseCandidates() {
    if (!m_active || m_committed) return;
    // No Refresh here, so the list stays printed until the next change.
    m_candidates.clear();
}

void CIme::SetCandidateRect(const TRect<int>& rect) { m_device.SetTextInputRect(rect); }

}  // namespace korvane
