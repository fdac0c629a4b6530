// Showing and hiding the pointer, with auto-hide after the pointer stays still.
#include "input/mouse_cursor.h"

#include "platform/input_device.h"

namespace korvane {

void CMouseCursor::Apply(bool hidden) {
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    m_device.SetCursorVisible(!hidden);
}

void CMouseCursor::SetHidden(bool hidden) { Apply(hidden); }

void CMouseCursor::SetAutoHideDelay(uint32_t ms, uint32_t now) {
    m_autoHideDelay = ms;
    m_lastMove = now;
    if (ms == 0) Apply(false);
}

void CMouseCursor::NoteMove(uint32_t now) {
    m_lastMove = now;
    Apply(false);
}

void CMouseCursor::Update(uint32_t now) {
    // The still time survives the 32-bit wrap of the clock.
    if (m_autoHideDelay != 0 && uint32_t(now - m_lastMove) >= m_autoHideDelay) Apply(true);
}

}  // namespace korvane
