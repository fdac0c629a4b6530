// IPointerState: what the display tree reads from the input state each frame.
#pragma once

#include "base/rect.h"

namespace korvane {

// The engine implements this on top of its input objects. Every answer is
// for the current frame and stays the same until the next input update.
class IPointerState {
public:
    virtual ~IPointerState() = default;
    // Cursor position in game coordinates (window position mapped through
    // the stage fit); (−1, −1) when there is no pointer (e.g. two fingers).
    virtual TPoint<float> GetCursor() const = 0;
    // The left button went down in this frame.
    virtual bool IsLeftDownEdge() const = 0;
    // The left button is held.
    virtual bool IsLeftHeld() const = 0;
    // A left click (press then release) completed in this frame.
    virtual bool IsLeftClicked() const = 0;
    // The engine ignores input now: layer handlers do not fire.
    virtual bool IsInputIgnored() const = 0;
};

}  // namespace korvane
