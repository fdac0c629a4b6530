// Showing a finished CPU frame in the game window.
#pragma once

#include <cstdint>

#include "base/rect.h"

namespace korvane {

class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    // Shows `width` × `height` pixels of B, G, R, A bytes, rows top-down,
    // `pitch` bytes apart. Main thread only. The caller keeps the pixels
    // alive and unchanged until it starts drawing its next frame: a
    // presenter may read them until then instead of copying them at once.
    // Returns true when the frame could not be shown (the backend logs
    // why); the next frame tries again.
    virtual bool Present(const uint8_t* pixels, int width, int height, int pitch) = 0;
    // The same, when the frame differs from the one presented before only
    // inside `changed` (width or height 0: not at all). A presenter that
    // keeps the last frame may send just that part; by default the whole
    // frame is presented.
    virtual bool PresentChanged(const uint8_t* pixels, int width, int height, int pitch, const TRect<int>& changed) {
        (void)changed;
        return Present(pixels, width, height, pitch);
    }
    // Where frames go in the window: the frame's top-left at (offsetX,
    // offsetY) in window pixels, each frame pixel `scale` window pixels
    // (the letter-box or side-cut fit of the frame into the window; a
    // negative offset cuts that much off). The rest of the window is black.
    // Scale 1 and offset 0 (the default) show the frame as it is.
    virtual void SetPlacement(double scale, double offsetX, double offsetY) {
        (void)scale;
        (void)offsetX;
        (void)offsetY;
    }
};

}  // namespace korvane
