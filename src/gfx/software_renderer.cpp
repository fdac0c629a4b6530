// The software renderer: CPU back buffer handed to a frame presenter.
#include "gfx/software_renderer.h"

#include <cstring>

namespace korvane {

bool CSoftwareRenderer::Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) {
    m_target.reset();
    if (!presenter || width <= 0 || height <= 0) {
        m_backBuffer.Create(0, 0, ISurface::kPixelBits32Opaque, 0);
        m_presenter.reset();
        return true;
    }
    m_presenter = std::move(presenter);
    return m_backBuffer.Create(width, height, ISurface::kPixelBits32Opaque, 0);
}

bool CSoftwareRenderer::Present() {
    const uint8_t* pixels = m_backBuffer.GetRow(0);
    if (!m_presenter || !pixels) {
        return true;
    }
    return m_presenter->Present(pixels, m_backBuffer.GetWidth(), m_backBuffer.GetHeight(), m_backBuffer.GetPitch());
}

void CSoftwareRenderer::Capture(ISurface& surface) {
    if (surface.Create(GetWidth(), GetHeight(), ISurface::kPixelBits32Opaque, 0)) {
        return;
    }
    for (int y = 0; y < GetHeight(); ++y) {
        std::memcpy(surface.GetRow(y), m_backBuffer.GetRow(y), size_t(m_backBuffer.GetPitch()));
    }
}

}  // namespace korvane
