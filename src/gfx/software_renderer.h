// The software renderer: frames composed on the CPU in a 32-bit back buffer.
#pragma once

#include <memory>

#include "gfx/graphics_renderer.h"
#include "gfx/surface.h"

namespace korvane {

// Layers are not handed out here: they come with the display tree, which
// draws through DrawLayerImage (gfx/layer_draw.h).
class CSoftwareRenderer final : public IGraphicsRenderer {
public:
    bool Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) override;
    void BeginFrame() override {}
    bool Present() override;
    void Clear() override { GetTarget().Clear(); }
    int GetWidth() const override { return m_backBuffer.GetWidth(); }
    int GetHeight() const override { return m_backBuffer.GetHeight(); }
    ISurface& GetTarget() override { return m_target ? *m_target : m_backBuffer; }
    void SetTarget(std::shared_ptr<ISurface> target) override { m_target = std::move(target); }
    void Capture(ISurface& surface) override;
    bool GetCopyFirst() const override { return m_copyFirst; }
    void SetCopyFirst(bool copyFirst) override { m_copyFirst = copyFirst; }
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CSurface>(); }

    const char* GetName() const { return ""; }
    bool IsAvailable() const { return true; }
    // The frame as composed so far (kind 1, the window's client size).
    const ISurface& GetBackBuffer() const { return m_backBuffer; }

private:
    CSurface m_backBuffer;
    std::shared_ptr<IFramePresenter> m_presenter;
    std::shared_ptr<ISurface> m_target;  // null: the back buffer
    bool m_copyFirst = false;
};

}  // namespace korvane
