// Text entry printed into a message layer, fed by typed text and the input method's composition.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"

namespace korvane {

class IInputDevice;
struct SInputEvent;

// What the entry prints into: the engine adapts the current message layer.
class IImeView {
public:
    virtual ~IImeView() = default;
    virtual void ClearPageNow() = 0;
    // Prints UTF-8 `text`; `underline` adds the layer's underline style for
    // this print only (the composition).
    virtual void Print(const std::string& text, bool underline) = 0;
    virtual void NewLine() = 0;
};

// After every change the view shows: the entered text, the composition
// underlined, then "_" without candidates, or a new line and each candidate
// followed by a space, the selected one as "[candidate] ". Enter commits
// (on-change with the text, then on-commit); after that nothing is handled.
// Texts are UTF-8.
class CIme {
public:
    using FChange = std::function<void(const std::string&)>;
    using FCommit = std::function<void()>;

    // `device` must outlive the object.
    explicit CIme(IInputDevice& device) : m_device(device) {}
    ~CIme();
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    void SetOnChange(FChange onChange) { m_onChange = std::move(onChange); }
    void SetOnCommit(FCommit onCommit) { m_onCommit = std::move(onCommit); }

    // Ends any running entry, starts text input and shows `text`.
    void Start(std::shared_ptr<IImeView> view, std::string text);
    // Clears everything and stops text input; also on destruction.
    void End();
    // Takes text, composition and the Backspace and Enter presses; false for
    // events it leaves to others (and for everything once committed).
    bool HandleEvent(const SInputEvent& event);
    // A platform that reports the input method's candidate list: the entries
    // and the selected one, which also becomes the composition.
    void SetCandidates(std::vector<std::string> candidates, size_t selected);
    void CloseCandidates();
    // Where the input method may place its own window (client pixels).
    void SetCandidateRect(const TRect<int>& rect);

    bool IsActive() const { return m_active; }
    bool IsCommitted() const { return m_committed; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetComposition() const { return m_composition; }
    const std::vector<std::string>& GetCandidates() const { return m_candidates; }

private:
    void Refresh();
    void AppendTyped(const std::string& typed);
    void Backspace();
    void Commit();

    IInputDevice& m_device;
    std::shared_ptr<IImeView> m_view;
    std::string m_text;
    FChange m_onChange;
    FCommit m_onCommit;
    bool m_active = false;
    bool m_committed = false;
    std::string m_composition;
    std::vector<std::string> m_candidates;
};

}  // namespace korvane
