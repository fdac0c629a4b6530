// CGameWindow: shrink-to-fit creation, full-screen toggle, aspect sizing.
#include "app/game_window.h"

#include <cmath>
#include <cstdlib>

namespace korvane {

// Compares the available ratio with the wanted one. For example, 1280 × 720 into 1000 × 900 gives
// 1.11 < 1.78, so the width leads. The height is then floor(1000 / 1.78 + 0.5) = 563. Both heights
// must be non-zero.
TPoint<int> FitClientSize(int width, int height, TPoint<int> available, bool* widthLimited) {
    double aspect = double(width) / double(height);
    bool byWidth = double(available.x) / double(available.y) < aspect;
    if (widthLimited) *widthLimited = byWidth;
    if (byWidth) return {available.x, int(std::floor(available.x / aspect + 0.5))};
    return {int(std::floor(available.y * aspect + 0.5)), available.y};
}

bool CGameWindow::Create(int x, int y, int width, int height, const std::string& className,
                         const std::string& title, const SWindowStyle& style) {
    bool failed = CWindow::Create(x, y, width, height, className, title, style);
    // Retries only when the first attempt failed for lack of room and the requested size is
    // positive.
    if (failed && FailedToFit() && width > 0 && height > 0) {
        bool widthLimited = false;
        // The room for the client area is the screen less the window border.
        TPoint<int> available{m_screenWidth - m_border.x, m_screenHeight - m_border.y};
        if (available.x > 0 && available.y > 0) {
            TPoint<int> size = FitClientSize(width, height, available, &widthLimited);
            // Centred along the side with room to spare, flush along the other.
            int fitX = widthLimited ? 0 : kCentred;
            int fitY = widthLimited ? kCentred : 0;
            failed = CWindow::Create(fitX, fitY, size.x, size.y, className, title, style);
        }
    }
    // The geometry actually obtained, after any shrink, is what leaving full screen returns to.
    if (!failed) {
        m_createdX = m_x;
        m_createdY = m_y;
        m_createdWidth = m_width;
        m_createdHeight = m_height;
    }
    return failed;
}

void CGameWindow::ToggleFullScreen() {
    if (!HasHandle()) return;
    if (m_platform.IsMinimised()) m_platform.Restore();
    if (!m_fullScreen) {
        // SetFullScreen returns true on failure. The flag changes only when the switch worked.
        if (m_platform.SetFullScreen(true)) return;
        m_fullScreen = true;
        TPoint<int> size = m_platform.GetClientSize();
        NoteResized(size.x, size.y);
        return;
    }
    if (m_platform.SetFullScreen(false)) return;
    m_fullScreen = false;
    // Style, client size and position are restored in that order. The Note calls keep CWindow's
    // recorded size and position in step.
    m_platform.SetStyle(m_style);
    m_platform.SetClientSize(m_createdWidth, m_createdHeight);
    m_platform.SetPosition(m_createdX, m_createdY);
    NoteResized(m_createdWidth, m_createdHeight);
    NoteMoved(m_createdX, m_createdY);
}

TPoint<int> CGameWindow::FixAspect(TPoint<int> requested) {
    // Zero or negative sizes pass through untouched, which also avoids dividing by them.
    if (requested.x <= 0 || requested.y <= 0) return requested;
    int widthChange = std::abs(requested.x - m_width);
    int heightChange = std::abs(requested.y - m_height);
    // For example, with m_aspect 16/9, a resize from 800 × 450 to 820 × 500 changed the height
    // more (50 > 20). The width then follows: 500 × 16/9 rounds to 889.
    m_widthFromHeight = heightChange > widthChange;
    if (m_widthFromHeight) return {int(std::floor(requested.y * m_aspect + 0.5f)), requested.y};
    return {requested.x, int(std::floor(requested.x / m_aspect + 0.5f))};
}

bool CGameWindow::HandleMessage(const SWindowEvent& event) {
    switch (event.kind) {
    case EWindowEventKind::Moved:
        // Moves in full screen are not recorded, so the windowed position survives and GetX/GetY
        // report 0.
        if (!m_fullScreen) {
            TPoint<int> position = m_platform.GetPosition();
            NoteMoved(position.x, position.y);
        }
        break;
    case EWindowEventKind::Resized: {
        TPoint<int> size{event.x, event.y};
        // Sizes that come from maximising or full screen are taken as given. Only other resizes
        // are held to the aspect ratio.
        if (m_fixedAspect && !m_fullScreen && !m_platform.IsMaximised()) {
            TPoint<int> fixed = FixAspect(size);
            if (fixed.x != size.x || fixed.y != size.y) m_platform.SetClientSize(fixed.x, fixed.y);
            size = fixed;
        }
        NoteResized(size.x, size.y);
        break;
    }
    default:
        break;
    }
    // The base class sees the event after the size and position bookkeeping above.
    return CWindow::HandleMessage(event);
}

}  // namespace korvane
