// CDisplayContext: event firing with penetration marks and target redirection.
#include "display/display_context.h"

namespace korvane {

TPoint<float> CDisplayContext::GetCursorInWindow() const {
    if (!m_pointer) {
        // Without pointer state, the cursor reads as (−1, −1).
        return {-1, -1};
    }
    const TPoint<float> p = m_pointer->GetCursor();
    return m_base.Apply(p.x, p.y);
}

bool CDisplayContext::Fire(int type, const SLayerEventHandler& handler) {
    // While input is ignored nothing fires, and the taken marks stay as they are.
    if (!handler || (m_pointer && m_pointer->IsInputIgnored())) {
        return false;
    }
    if (!handler.penetration) {
        // Only the first non-penetrating click handler and the first non-penetrating rollover
        // handler fire per frame. Other event types always fire, and penetrating handlers neither
        // check nor set the marks.
        bool* taken = type == kEventClick ? &m_clickTaken : type == kEventRollover ? &m_rolloverTaken : nullptr;
        if (taken) {
            if (*taken) {
                return false;
            }
            *taken = true;
        }
    }
    if (m_runner) {
        m_runner(handler);
    } else {
        handler.run();
    }
    return true;
}

void CDisplayContext::PushTarget(std::shared_ptr<ISurface> target) {
    m_targets.push_back(target);
    m_renderer->SetTarget(std::move(target));
}

void CDisplayContext::PopTarget() {
    if (!m_targets.empty()) {
        m_targets.pop_back();
    }
    // Popping an empty stack still resets the renderer to the null target.
    m_renderer->SetTarget(m_targets.empty() ? nullptr : m_targets.back());
}

}  // namespace korvane
