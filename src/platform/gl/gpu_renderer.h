// CGpuRenderer: the layer tree drawn with OpenGL 3.3 core, pixel for pixel as the software renderer draws it.
//
// Supports: one scene framebuffer (the back buffer, the window's drawing
// area) shown at Present; render targets for intermediate pictures and the
// transition capture; the effect passes of gfx/layer_effect.h compiled on
// first use; textures uploaded from the surfaces' CPU pixels when their
// content stamp moves; a copy of the target ("back texture") read by every
// blend, so the software formulas run exactly; resizing; rebuilding every
// GL object after a lost context. Vsync comes from the GL surface where the
// driver offers it.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "gfx/graphics_renderer.h"
#include "platform/gl/gpu_programs.h"
#include "platform/gl/gpu_surface.h"
#include "platform/gl_surface.h"

namespace korvane {

class CGpuRenderer final : public IGraphicsRenderer {
public:
    explicit CGpuRenderer(std::unique_ptr<IGlSurface> gl);
    ~CGpuRenderer() override;
    CGpuRenderer(const CGpuRenderer&) = delete;
    CGpuRenderer& operator=(const CGpuRenderer&) = delete;

    // The presenter is not used: frames go to the GL surface. True when
    // the context is not OpenGL 3.3 or the effect does not compile.
    bool Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) override;
    void BeginFrame() override;
    bool Present() override;
    void Clear() override;
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    ISurface& GetTarget() override { return m_target ? *m_target : *m_backBuffer; }
    void SetTarget(std::shared_ptr<ISurface> target) override { m_target = std::move(target); }
    void Capture(ISurface& surface) override;
    bool GetCopyFirst() const override { return m_copyFirst; }
    void SetCopyFirst(bool copyFirst) override { m_copyFirst = copyFirst; }
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CGpuSurface>(m_link); }
    std::string Describe() const override { return m_description; }
    bool HasLayerEffect() const override { return true; }
    bool DrawLayer(const SLayerDraw& draw) override;
    bool Resize(int width, int height) override;

    // The context was lost: every GL object is made again on the next
    // draw; render targets lose their pictures (their layers redraw them).
    void OnContextLost();
    bool IsSynchronised() const { return m_gl && m_gl->IsSynchronised(); }
    bool SetSynchronised(bool on) { return !Current() || m_gl->SetSynchronised(on); }
    // Waits until every command sent is done (for timing).
    void Finish() {
        if (Current()) glFinish();
    }

    // For CGpuSurface (main thread).
    void ReadBack(CGpuSurface& surface);
    void FillTarget(CGpuSurface& surface, uint32_t value);

private:
    struct SCached {
        std::weak_ptr<const ISurface> owner;
        GLuint texture = 0;
        int width = 0, height = 0, kind = -1;
        uint64_t stamp = 0;
    };

    bool Current();
    // The surface's GL state, emptied when it belongs to a lost context.
    CGpuSurface::SGl& StateOf(const CGpuSurface& surface);
    // Binds `surface` as the drawing target (texture and framebuffer made
    // when missing); `keep` uploads the CPU pixels first when they are newer.
    bool BindTarget(CGpuSurface& surface, bool keep);
    // The texture holding `surface`'s pixels, uploaded when stale; 0 when
    // it has none.
    GLuint SourceTexture(const std::shared_ptr<const ISurface>& surface);
    void Upload(GLuint texture, const ISurface& surface, bool allocate);
    void DropExpired();
    bool DrawOnCpu(ISurface& target, const SLayerDraw& draw);

    std::unique_ptr<IGlSurface> m_gl;
    std::shared_ptr<SGpuLink> m_link = std::make_shared<SGpuLink>();
    CGpuPrograms m_programs;
    std::shared_ptr<CGpuSurface> m_backBuffer;
    std::shared_ptr<ISurface> m_target;
    std::unordered_map<const ISurface*, SCached> m_cache;
    GLuint m_vertexArray = 0;
    uint32_t m_generation = 1;  // of the context's objects
    uint32_t m_vertexArrayGeneration = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_copyFirst = false;
    bool m_ready = false;
    std::string m_description = "OpenGL";
};

}  // namespace korvane
