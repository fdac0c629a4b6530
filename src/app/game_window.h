// CGameWindow: the window that shows the game (shrinking to the screen,
// borderless full screen, fixed aspect ratio while sizing).
#pragma once

#include "app/window.h"

namespace korvane {

class CGameWindow : public CWindow {
public:
    using CWindow::CWindow;

    // CWindow::Create; when the window does not fit the screen, once more
    // with the largest client size of the same aspect ratio that does.
    bool Create(int x, int y, int width, int height, const std::string& className, const std::string& title,
                const SWindowStyle& style) override;
    int GetX() const override { return m_fullScreen ? 0 : CWindow::GetX(); }
    int GetY() const override { return m_fullScreen ? 0 : CWindow::GetY(); }

    // Borderless full screen on the window's display, and back to the
    // position, client size and style the window was created with.
    virtual void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsFixedAspect() const { return m_fixedAspect; }
    void SetFixedAspect(bool fixed) { m_fixedAspect = fixed; }

    // The client size a user resize from the current size to `requested`
    // ends at with the fixed aspect ratio: the side the user changed more
    // leads, the other follows.
    TPoint<int> FixAspect(TPoint<int> requested);

protected:
    bool HandleMessage(const SWindowEvent& event) override;

    bool m_fullScreen = false;
    bool m_fixedAspect = false;
    bool m_widthFromHeight = false;  // the last sizing adjusted the width
    // What the window was created with, to come back to from full screen.
    int m_createdX = 0;
    int m_createdY = 0;
    int m_createdWidth = 0;
    int m_createdHeight = 0;
};

// The largest client size inside `available` with the aspect ratio of
// width × height (the other side rounded to nearest); `widthLimited` tells
// which side touches the edge.
TPoint<int> FitClientSize(int width, int height, TPoint<int> available, bool* widthLimited);

}  // namespace korvane
