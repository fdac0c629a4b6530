// CWindow: creation with centring and the screen check, filters, handler.
#include "app/window.h"

namespace korvane {

CWindow::~CWindow() = default;

void CWindow::ReadScreenSize() {
    TPoint<int> screen = m_platform.GetScreenSize();
    m_screenWidth = screen.x;
    m_screenHeight = screen.y;
}

// Returns true on failure and false once the window exists. m_failedToFit is cleared first so a
// failure from an earlier call does not linger. A zero width replaces both width and height with
// the screen size, whatever height was passed.
bool CWindow::Create(int x, int y, int width, int height, const std::string& className, const std::string& title,
                     const SWindowStyle& style) {
    m_failedToFit = false;
    ReadScreenSize();
    if (width == 0) {
        width = m_screenWidth;
        height = m_screenHeight;
    }
    // A zero or negative size fails without creating a window and leaves FailedToFit() false.
    if (width <= 0 || height <= 0) return true;
    // Frame sizes come from the window system; before a window exists they
    // are what the platform last saw (0 on most X11 set-ups).
    m_border = style.frameless ? TPoint<int>{} : m_platform.GetBorderSize();
    // The fit test uses the outer size, frame included. Example: on a 1920×1080 screen, a
    // 1920×1080 client with a 16×39 border gives 1936 > 1920 and fails to fit. Frameless, the
    // border is zero and the same client fits exactly.
    int outerWidth = width + m_border.x;
    int outerHeight = height + m_border.y;
    if (outerWidth > m_screenWidth || outerHeight > m_screenHeight) {
        m_failedToFit = true;
        return true;
    }
    // Centring also uses the outer size. Example: screen 1920, outer width 1296 gives x = (1920 −
    // 1296) / 2 = 312.
    if (x == kCentred) x = (m_screenWidth - outerWidth) / 2;
    if (y == kCentred) y = (m_screenHeight - outerHeight) / 2;
    // The platform also reports failure as true. In that case none of the recorded fields change,
    // so the getters keep their earlier values.
    if (m_platform.Create(title, x, y, width, height, style)) return true;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // The aspect ratio is taken only here. Neither Reposition nor NoteResized updates it.
    m_aspect = float(width) / float(height);
    m_className = className;
    m_style = style;
    m_platform.Show();
    return false;
}

// There is no fit check or screen re-read here. The style, client size and position go to the
// platform in that order, and the aspect ratio stays as it was.
void CWindow::Reposition(int x, int y, int width, int height, const SWindowStyle& style) {
    m_style = style;
    m_platform.SetStyle(style);
    m_platform.SetClientSize(width, height);
    m_platform.SetPosition(x, y);
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}

void CWindow::Destroy() { m_platform.Destroy(); }

void CWindow::NoteMoved(int x, int y) {
    m_x = x;
    m_y = y;
}

void CWindow::NoteResized(int width, int height) {
    m_width = width;
    m_height = height;
}

// std::map iterates in ascending key order. The handler's return value is not used here.
void CWindow::DispatchEvent(const SWindowEvent& event) {
    for (auto& [number, filter] : m_filters) {
        if (!filter(*this, event)) return;
    }
    HandleMessage(event);
}

// The base handler handles nothing and passes every event on.
bool CWindow::HandleMessage(const SWindowEvent&) { return true; }

}  // namespace korvane
