// CGpuSurface: CPU pixels, their texture and the render-target state.
#include "platform/gl/gpu_surface.h"

#include "platform/gl/gpu_renderer.h"

namespace korvane {

// Deletion is left to the renderer on the main thread: the names go to the shared lists under the
// link's mutex, and the reset state clears gpuNewer too.
void CGpuSurface::ReleaseNames() {
    if (!m_gl.texture && !m_gl.framebuffer && !m_gl.back) return;
    std::lock_guard<std::mutex> lock(m_link->mutex);
    if (m_gl.texture) m_link->textures.push_back(m_gl.texture);
    if (m_gl.back) m_link->textures.push_back(m_gl.back);
    if (m_gl.framebuffer) m_link->framebuffers.push_back(m_gl.framebuffer);
    m_gl = SGl();
}

bool CGpuSurface::Create(int width, int height, int pixelBits, int tag) {
    // Names made for the previous size are given up before the CPU pixels are remade.
    ReleaseNames();
    return CSurface::Create(width, height, pixelBits, tag);
}

void CGpuSurface::Sync() const {
    if (m_gl.gpuNewer && m_link->renderer) m_link->renderer->ReadBack(const_cast<CGpuSurface&>(*this));
}

uint8_t* CGpuSurface::GetRow(int y) {
    Sync();
    return CSurface::GetRow(y);
}

const uint8_t* CGpuSurface::GetRow(int y) const {
    Sync();
    return CSurface::GetRow(y);
}

int64_t CGpuSurface::GetPixel(TPoint<int> at) const {
    Sync();
    return CSurface::GetPixel(at);
}

void CGpuSurface::Fill(uint32_t value) {
    // Filling the CPU pixels while the texture is newer would leave gpuNewer set, so a later read
    // would fetch the GPU picture back over the fill.
    if (m_gl.gpuNewer && m_link->renderer) {
        m_link->renderer->FillTarget(*this, value);
        return;
    }
    CSurface::Fill(value);
}

void CGpuSurface::Clear() {
    if (m_gl.gpuNewer && m_link->renderer) {
        m_link->renderer->FillTarget(*this, 0);
        return;
    }
    CSurface::Clear();
}

}  // namespace korvane
