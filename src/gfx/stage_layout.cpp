// Stage layout: letter-box or side-cut fitting of the game into the window.
#include "gfx/stage_layout.h"

#include <algorithm>
#include <cmath>

namespace korvane {

SStageLayout FitStage(int windowWidth, int windowHeight, int gameWidth, int gameHeight, bool sideCut) {
    SStageLayout layout;
    if (windowWidth <= 0 || windowHeight <= 0 || gameWidth <= 0 || gameHeight <= 0) {
        return layout;
    }
    const double W = windowWidth, H = windowHeight, w = gameWidth, h = gameHeight;
    const double sx = W / w, sy = H / h;
    if (sx == 1 && sy == 1) {
        return layout;
    }
    const double t = sideCut ? std::max(sx, sy) : std::min(sx, sy);
    // The axis with the larger factor has room to spare (letter-box), the
    // one with the smaller factor overflows (side cut).
    const bool horizontal = sideCut ? sx < sy : sy < sx;
    if (horizontal) {
        layout.offsetX = (W - w * t) / 2;
    } else {
        layout.offsetY = (H - h * t) / 2;
    }
    layout.scale = t;
    layout.inputScale = 1 / t;
    layout.base = SAffine2D::Translation(layout.offsetX, layout.offsetY) * SAffine2D::Scaling(t, t);
    if (!sideCut) {
        // Rounded up so no window pixel between bar and picture stays uncovered.
        if (horizontal) {
            const int bar = int(std::ceil(layout.offsetX));
            layout.bars[0] = TRect<int>::FromSize(0, 0, bar, windowHeight);
            layout.bars[1] = TRect<int>::FromSize(windowWidth - bar, 0, bar, windowHeight);
            layout.barsVisible = bar > 0;
        } else {
            const int bar = int(std::ceil(layout.offsetY));
            layout.bars[0] = TRect<int>::FromSize(0, 0, windowWidth, bar);
            layout.bars[1] = TRect<int>::FromSize(0, windowHeight - bar, windowWidth, bar);
            layout.barsVisible = bar > 0;
        }
    }
    return layout;
}

}  // namespace korvane
