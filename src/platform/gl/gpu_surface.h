// CGpuSurface: a CPU surface with an OpenGL texture, and a render target when drawn into.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "gfx/surface.h"

namespace korvane {

class CGpuRenderer;

// What surfaces share with their renderer: GL names to delete on the main
// thread (surfaces may die on the loader thread) and the renderer itself
// while it lives (for reading a render target back).
struct SGpuLink {
    std::mutex mutex;
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    CGpuRenderer* renderer = nullptr;  // main thread only; null once the renderer is gone
};

// The CPU pixels are the surface as far as the rest of the engine knows.
// The texture follows them (uploaded before a draw when the content stamp
// moved). Once the surface is drawn into (a render target: the capture, an
// intermediate picture, the back buffer) the texture is newer; reading the
// pixels on the CPU then fetches them back first, and clearing or filling
// happens on the GPU.
class CGpuSurface final : public CSurface {
public:
    explicit CGpuSurface(std::shared_ptr<SGpuLink> link) : m_link(std::move(link)) {}
    ~CGpuSurface() override { ReleaseNames(); }

    bool Create(int width, int height, int pixelBits, int tag) override;
    uint8_t* GetRow(int y) override;
    const uint8_t* GetRow(int y) const override;
    int64_t GetPixel(TPoint<int> at) const override;
    void Fill(uint32_t value) override;
    void Clear() override;

    // For the renderer (main thread).
    struct SGl {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        GLuint back = 0;          // copy of the target for blending; target size
        int width = 0, height = 0, kind = -1;  // what the texture holds
        uint64_t stamp = 0;       // CPU stamp the texture was last equal to
        bool gpuNewer = false;    // drawn into since the CPU pixels were
        uint32_t generation = 0;  // of the context the names belong to
    };
    SGl& Gl() const { return m_gl; }
    // The CPU pixels without fetching the texture back.
    uint8_t* CpuRow(int y) { return CSurface::GetRow(y); }

private:
    void Sync() const;
    void ReleaseNames();

    std::shared_ptr<SGpuLink> m_link;
    mutable SGl m_gl;
};

}  // namespace korvane
