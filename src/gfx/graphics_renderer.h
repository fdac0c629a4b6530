// The renderer interface shared by the software and GPU renderers.
#pragma once

#include <memory>
#include <string>

#include "gfx/layer_effect.h"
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

    // What the log calls this renderer ("software", "OpenGL ...").
    virtual std::string Describe() const { return "software"; }
    // Whether layers hand their untransformed image to DrawLayer instead of
    // preparing a transformed copy on the CPU.
    virtual bool HasLayerEffect() const { return false; }
    // Draws one layer into the current target, honouring and resetting the
    // copy-first flag; true when nothing was drawn.
    virtual bool DrawLayer(const SLayerDraw& draw) {
        (void)draw;
        return true;
    }
    // Makes the back buffer `width` × `height` (the window's new drawing
    // area). True when this renderer keeps its size (the software one:
    // its presenter scales the picture instead) or the resize failed.
    virtual bool Resize(int width, int height) {
        (void)width;
        (void)height;
        return true;
    }
};

}  // namespace korvane
