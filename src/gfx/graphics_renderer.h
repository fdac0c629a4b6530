// The renderer interface shared by the software and GPU renderers.
#pragma once

#include <memory>

#include "gfx/surface.h"
#include "platform/frame_presenter.h"

namespace korvane {

class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;
    // Makes a back buffer of the window's client size, shown through
    // `presenter`. Returns true on failure (empty size, no presenter).
    virtual bool Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) = 0;
    virtual void BeginFrame() = 0;
    // Shows the finished frame; true when the presenter failed.
    virtual bool Present() = 0;
    // Every byte of the current target := 0.
    virtual void Clear() = 0;
    // Size of the back buffer.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The surface drawing goes into: the back buffer unless redirected.
    virtual ISurface& GetTarget() = 0;
    // Redirects drawing into `target`; null restores the back buffer.
    virtual void SetTarget(std::shared_ptr<ISurface> target) = 0;
    // Makes `surface` an opaque (PIXEL_BITS 1) copy of the back buffer.
    virtual void Capture(ISurface& surface) = 0;
    // When set, the next layer drawn copies instead of blending (clearing
    // the target first when it does not cover it) and resets the flag.
    virtual bool GetCopyFirst() const = 0;
    virtual void SetCopyFirst(bool copyFirst) = 0;
    // A new empty surface of kind 2 that this renderer can draw.
    virtual std::shared_ptr<ISurface> CreateSurface() = 0;
};

}  // namespace korvane
