// Fitting the game picture into the window: scale, offset, bars and input mapping.
#pragma once

#include "base/rect.h"
#include "gfx/affine_2d.h"

namespace korvane {

struct SStageLayout {
    double scale = 1;    // game pixels to window pixels
    double offsetX = 0;  // window position of the game's top-left; negative when cut
    double offsetY = 0;
    SAffine2D base;      // translate(offset) × scale(scale)
    // Letter-box bars in window pixels (first: left or top, second: at the
    // far edge); only without side cut and only when the aspects differ.
    bool barsVisible = false;
    TRect<int> bars[2];
    // Input mapping: game = (window − offset) × inputScale.
    double inputScale = 1;

    TPoint<double> WindowToGame(double x, double y) const {
        return {(x - offsetX) * inputScale, (y - offsetY) * inputScale};
    }
};

// Window W × H, game w × h. Without side cut the whole game shows, centred,
// with bars on the sides that are left over; with side cut it fills the
// window and the overflowing axis is cut equally at both ends. Sizes ≤ 0
// give the identity layout.
SStageLayout FitStage(int windowWidth, int windowHeight, int gameWidth, int gameHeight, bool sideCut);

}  // namespace korvane
