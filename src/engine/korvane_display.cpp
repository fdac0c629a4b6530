// CKorvane: the window's renderer and the frame's drawing.
#include "engine/korvane.h"

#include "gfx/graphics_renderer.h"

namespace korvane {

void CKorvane::SetRenderer(std::shared_ptr<IGraphicsRenderer> renderer) { m_renderer = std::move(renderer); }

void CKorvane::Render() {
    if (!m_renderer) return;
    m_renderer->BeginFrame();
    // Until layers exist every frame is the cleared picture.
    // TODO: the stage draws the layer tree here once it is built.
    if (m_clearCountdown > 0) --m_clearCountdown;
    m_renderer->Clear();
    m_renderer->Present();
}

// TODO: the stage re-fits the game into the renderer's size here.
void CKorvane::RefitStage() {}

// TODO: power saving draws one more frame when the stage exists.
void CKorvane::RequestRedraw() {}

// TODO: the input state takes the wheel flags and the cursor auto-hide time.
void CKorvane::NotifyWheel(int) {}
void CKorvane::NotifyPointerMoved() {}

}  // namespace korvane
