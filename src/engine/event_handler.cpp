// CKorvane: running engine event handlers (layer events, tween completions,
// key and window events) and deferring them during modal states.
#include "engine/korvane.h"

#include "engine/coverage_recorder.h"
#include "engine/tags/tag_attributes.h"

namespace korvane {

bool CKorvane::RunEventHandler(const CScriptBlock& handler) {
    if (handler.GetName().empty()) return true;
    bool handled = false;
    if (FilterEventThroughLua(handler, handled)) return !handled;
    bool hasFile = HasAttr(handler, "file");
    bool hasLabel = HasAttr(handler, "label");
    bool hasHandler = HasAttr(handler, "handler");
    if (!hasFile && !hasLabel) {
        if (!hasHandler) return false;
        // Run the queued handler command from an empty position, then
        // return to where the script was.
        if (m_callStack.size() >= kMaxCallDepth) throw CScriptLimitError(ELimit::CallDepth);
        m_callStack.push_back(m_caret);
        m_caret.MoveTo("", 0);
        if (m_reading.inRightClick) ++m_reading.rightClickNesting;  // its return is counted like a call's
    } else {
        std::string file = AttrText(handler, "file");
        std::string label = AttrText(handler, "label");
        bool call = HasAttr(handler, "call") && AttrText(handler, "call") != "0";
        if (call ? Call(file, label) : Jump(file, label)) return true;
        if (m_coverage) m_coverage->Take(handler, m_caret.file);
    }
    if (hasHandler) {
        CScriptBlock command = handler;
        command.SetName(AttrText(handler, "handler"));
        m_caret.queue.push_back(std::move(command));
    }
    return false;
}

void CKorvane::RunOrDeferEventHandler(const CScriptBlock& handler) {
    EState state = m_caret.state;
    if (state == EState::SkippableTransition || int(state) > int(EState::Waiting)) {
        m_deferredHandlers.push_back(handler);
        return;
    }
    RunEventHandler(handler);
}

}  // namespace korvane
