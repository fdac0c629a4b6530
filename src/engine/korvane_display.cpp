// CKorvane: the stage, the surface manager and the input objects, and the
// frame steps that drive them.
#include "engine/korvane.h"

#include "display/animation_clock.h"
#include "display/stage.h"
#include "display/tween_table.h"
#include "engine/engine_pointer_state.h"
#include "fs/file_factory.h"
#include "gfx/graphics_renderer.h"
#include "gfx/image_loaders.h"
#include "gfx/surface_manager.h"
#include "input/ime.h"
#include "input/input_event_router.h"
#include "input/korvane_input.h"
#include "input/mouse_cursor.h"
#include "input/text_field.h"
#include "input/multi_touch.h"

namespace korvane {

void CKorvane::SetRenderer(std::shared_ptr<IGraphicsRenderer> renderer) {
    ResetMessageLayers();  // they belong to the old stage
    ResetTransition();
    m_stage.reset();
    m_surfaces.reset();
    m_renderer = std::move(renderer);
    if (!m_renderer) return;
    auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CKorvanePackFileFactory>());
    m_surfaces = std::make_shared<CSurfaceManager>(m_renderer, loaders, m_config.surfaceCacheSize);
    std::shared_ptr<ISurface> sidePicture;
    if (!m_config.sidePicture.empty()) {
        sidePicture = BindImage(m_config.sidePicture);
        if (!sidePicture) Log(kLevelWarning, "ini.SidePicture: " + m_config.sidePicture);
    }
    m_stage = std::make_unique<CStage>(m_renderer, m_config.width, m_config.height, m_config.sideCut, sidePicture,
                                       m_config.powerSaving);
    m_stage->SetHandlerRunner([this](const SLayerEventHandler& handler) {
        if (handler.run) handler.run();
    });
    RefitStage();
    if (m_pointer) m_stage->SetPointerState(m_pointer);
    AttachErrorOverlay();
}

std::shared_ptr<ISurface> CKorvane::BindImage(const std::string& name) {
    if (!m_surfaces) return nullptr;
    std::shared_ptr<ISurface> bound = m_surfaces->Bind(name, false);
    if (!bound) return nullptr;
    // The last holder gives the bind back, so the manager may cache or
    // forget the image; a manager already gone has nothing to be told.
    std::weak_ptr<CSurfaceManager> manager = m_surfaces;
    return std::shared_ptr<ISurface>(bound.get(), [bound, manager](ISurface* surface) {
        if (auto alive = manager.lock()) alive->Release(surface);
    });
}

void CKorvane::SetInputDevice(IInputDevice* device) {
    m_textField.reset();  // they read the old device
    m_ime.reset();
    m_inputDevice = device;
    m_input.reset();
    m_touch.reset();
    m_cursor.reset();
    m_pointer.reset();
    if (!device) return;
    m_input = std::make_unique<CKorvaneInput>(*device, nullptr);
    m_touch = std::make_shared<CKorvaneTouch>(*device, *m_input);
    m_input->SetTouch(m_touch);
    m_cursor = std::make_unique<CMouseCursor>(*device);
    m_pointer = std::make_shared<CEnginePointerState>(*m_input);
    if (m_stage) m_stage->SetPointerState(m_pointer);
    RefitStage();
}

void CKorvane::UpdateInput() {
    if (!m_inputDevice) return;
    CInputEventRouter::Dispatch(*m_inputDevice,
                                {m_input.get(), m_touch.get(), m_cursor.get(), m_textField.get(), m_ime.get()}, m_now);
    m_touch->Update(m_now);
    m_input->Update(m_now);
    DismissErrorOverlayOnClick();
}

void CKorvane::UpdateStage() {
    CAnimationClock::Publish(m_now);
    CTweenTable::Global().AdvanceAll(m_now);
    if (m_stage) m_stage->Update();
}

void CKorvane::UpdateCursor() {
    if (m_cursor) m_cursor->Update(m_now);
}

void CKorvane::Render() {
    if (RenderFullWindowVideo()) return;
    if (m_stage) m_stage->Render();
}

void CKorvane::RefitStage() { RefitStage(SStageLayout()); }

// The presentation fit places the back buffer in the window (the software
// renderer, whose back buffer keeps its size); pointer positions go through
// it first, then through the stage's fit.
void CKorvane::RefitStage(const SStageLayout& presentation) {
    if (!m_stage) return;
    m_stage->Refit();
    if (!m_input) return;
    const SStageLayout& layout = m_stage->GetLayout();
    m_input->SetMouseScale(float(layout.inputScale * presentation.inputScale));
    m_input->SetMouseOffset(float(presentation.offsetX + layout.offsetX * presentation.scale),
                            float(presentation.offsetY + layout.offsetY * presentation.scale));
}

void CKorvane::RequestRedraw() {
    if (m_stage) m_stage->RequestFrame();
}

void CKorvane::NotifyPointerMoved() {
    if (m_cursor) m_cursor->NoteMove(m_now);
}

}  // namespace korvane
