// An OpenGL 3.3 core context drawing into the game window.
#pragma once

#include <string>

#include "base/rect.h"

namespace korvane {

// Made by IPlatformWindow::CreateGlSurface. Main thread only; the window
// must outlive it. The context is current after creation.
class IGlSurface {
public:
    virtual ~IGlSurface() = default;
    // Makes the context current on the calling thread; true on failure.
    virtual bool MakeCurrent() = 0;
    // Shows the default framebuffer; waits for the display when the driver
    // synchronises (IsSynchronised).
    virtual void SwapBuffers() = 0;
    // The default framebuffer's size in pixels.
    virtual TPoint<int> GetDrawableSize() = 0;
    // Whether SwapBuffers waits for the display (vsync); otherwise the
    // frame pacer alone keeps the time.
    virtual bool IsSynchronised() const = 0;
    // Turns waiting for the display on or off (benchmarks measure drawing,
    // not the display); true when the driver refused.
    virtual bool SetSynchronised(bool on) = 0;
};

}  // namespace korvane
