// CStage: update and render passes, commit, power saving and the letter-box bars.
#include "display/stage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

CMatrix2D FromAffine(const SAffine2D& a) {
    // Converts the double affine to the float matrix, passing a, c, tx and then b, d, ty.
    return CMatrix2D(float(a.a), float(a.c), float(a.tx), float(a.b), float(a.d), float(a.ty));
}

// Repeats `tile` over `surface` from its top-left corner.
void TileInto(ISurface& surface, const ISurface& tile) {
    const int tw = tile.GetWidth(), th = tile.GetHeight();
    // An empty tile would divide by zero in the modulo. An 8-bit tile has no 4-byte pixels to
    // copy, so the bars then stay black.
    if (tw <= 0 || th <= 0 || tile.GetPixelBits() == ISurface::kPixelBits8) {
        return;
    }
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(surface.GetRow(y));
        // The tile wraps vertically: with a 64-row tile, surface row 130 reads tile row 2.
        const uint8_t* source = tile.GetRow(y % th);
        if (!row || !source) {
            return;
        }
        for (int x = 0; x < surface.GetWidth(); ++x) {
            uint32_t pixel;
            // Copies 4 bytes per pixel and wraps horizontally by x % tw. The memcpy avoids an
            // unaligned uint32_t read from the tile row.
            std::memcpy(&pixel, source + size_t(x % tw) * 4, 4);
            row[x] = pixel | 0xFF000000u;  // bars are opaque
        }
    }
}

}  // namespace

CStage::CStage(std::shared_ptr<IGraphicsRenderer> renderer, int gameWidth, int gameHeight, bool sideCut,
               std::shared_ptr<ISurface> sidePicture, int powerSaving)
    : m_renderer(std::move(renderer)),
      m_context(std::make_shared<CDisplayContext>(m_renderer)),
      m_root(CKorvaneLayer::CreateGroup(m_context)),
      m_sidePicture(std::move(sidePicture)),
      m_gameWidth(gameWidth > 0 ? gameWidth : m_renderer->GetWidth()),
      m_gameHeight(gameHeight > 0 ? gameHeight : m_renderer->GetHeight()),
      m_sideCut(sideCut) {
    SetPowerSaving(powerSaving);
    // The side layers must exist before Refit, because BuildBars sets their images and positions.
    for (auto& side : m_sideLayers) {
        side = std::make_shared<CLayer>(m_context);
    }
    Refit();
}

std::shared_ptr<CKorvaneLayer> CStage::CreateImageLayer(std::shared_ptr<ISurface> image) const {
    return CKorvaneLayer::CreateImage(m_context, std::move(image));
}

void CStage::SetPowerSaving(int mode) {
    // Out-of-range modes are clamped, for example 5 becomes kPowerSavingDrawNext and −1 becomes
    // kPowerSavingOff.
    m_powerSaving = std::clamp(mode, int(kPowerSavingOff), int(kPowerSavingDrawNext));
}

void CStage::SetMessageLayer(const std::string& name, std::shared_ptr<IDisplayObject> layer) {
    if (!layer) {
        m_messageLayers.erase(name);
        return;
    }
    // Replacing the layer of an existing name keeps its hidden flag.
    m_messageLayers[name].layer = std::move(layer);
}

std::shared_ptr<IDisplayObject> CStage::FindMessageLayer(const std::string& name) const {
    const auto found = m_messageLayers.find(name);
    return found == m_messageLayers.end() ? nullptr : found->second.layer;
}

void CStage::SetMessageLayerHidden(const std::string& name, bool hidden) {
    const auto found = m_messageLayers.find(name);
    if (found != m_messageLayers.end()) {
        found->second.hidden = hidden;
    }
}

void CStage::SetControl(int id, std::shared_ptr<IDisplayObject> control) {
    // A null control removes the id.
    if (!control) {
        m_controls.erase(id);
        return;
    }
    m_controls[id] = std::move(control);
}

std::shared_ptr<IDisplayObject> CStage::FindControl(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CStage::Refit() {
    // The layout comes from the renderer's current size. The base matrix is also handed to the
    // context, where sliders map the pointer through it.
    m_layout = FitStage(m_renderer->GetWidth(), m_renderer->GetHeight(), m_gameWidth, m_gameHeight, m_sideCut);
    m_base = FromAffine(m_layout.base);
    m_context->SetBaseMatrix(m_base);
    BuildBars();
}

void CStage::BuildBars() {
    for (auto& side : m_sideLayers) {
        side->SetVisible(m_layout.barsVisible);
    }
    // Without bars, the shared bar surface is released and both layers lose their image.
    if (!m_layout.barsVisible) {
        m_barSurface.reset();
        for (auto& side : m_sideLayers) {
            side->SetImage(nullptr);
        }
        return;
    }
    m_barSurface = m_renderer->CreateSurface();
    // Create reports failure as true. One surface sized from bars[0] serves both bars.
    if (m_barSurface->Create(m_layout.bars[0].width, m_layout.bars[0].height, ISurface::kPixelBits32Opaque, 0)) {
        m_barSurface.reset();
        return;
    }
    // Opaque black stays wherever TileInto copies nothing, for example with no side picture or an
    // 8-bit one.
    m_barSurface->Fill(0xFF000000u);
    if (m_sidePicture) {
        TileInto(*m_barSurface, *m_sidePicture);
    }
    for (int i = 0; i < 2; ++i) {
        m_sideLayers[i]->SetImage(m_barSurface);
        m_sideLayers[i]->SetLeft(float(m_layout.bars[i].left));
        m_sideLayers[i]->SetTop(float(m_layout.bars[i].top));
    }
}

void CStage::Update() {
    // While a transition runs, nothing updates, so no slider drags.
    if (IsTransitionRunning()) {
        return;
    }
    m_context->BeginFrame();
    m_root->Update(m_base, 1.0f);
    // Copying the pointers first keeps each object alive and leaves the loop unaffected if an
    // update changes the maps.
    std::vector<std::shared_ptr<IDisplayObject>> objects;
    for (const auto& [id, control] : m_controls) {
        objects.push_back(control);
    }
    for (const auto& [name, message] : m_messageLayers) {
        if (!message.hidden) {
            objects.push_back(message.layer);
        }
    }
    for (const auto& object : objects) {
        object->Update(m_base, 1.0f);
    }
}

bool CStage::NeedsFrame() const {
    // A running transition always needs a frame.
    if (IsTransitionRunning() || m_root->GetDirty() != 0 || m_root->IsBusy(false)) {
        return true;
    }
    for (const auto& [id, control] : m_controls) {
        if (control->GetDirty() != 0) {
            return true;
        }
    }
    // Hidden message layers are checked here too, although they are neither updated nor drawn.
    for (const auto& [name, message] : m_messageLayers) {
        if (message.layer->GetDirty() != 0) {
            return true;
        }
    }
    return false;
}

bool CStage::IsBusy() const { return IsTransitionRunning() || m_root->IsBusy(false); }

CStage::ERenderResult CStage::Render() {
    if (m_fullWindowVideo) {
        return ERenderResult::Skipped;
    }
    // With power saving on, a frame with no dirty or busy object is skipped.
    if (m_powerSaving == kPowerSavingOn && !NeedsFrame()) {
        return ERenderResult::Skipped;
    }
    if (m_powerSaving == kPowerSavingDrawNext) {
        // DrawNext draws exactly one frame, then power saving returns to On.
        m_powerSaving = kPowerSavingOn;
    }
    m_renderer->BeginFrame();
    // Every frame starts black: where no opaque layer covers the screen the
    // last frame must not show through (moving layers would leave trails and
    // constant alpha would add up). It costs the software renderer nothing
    // where the picture did not change: the clear is one more recorded draw,
    // the same every frame.
    m_renderer->Clear();
    m_root->Render(m_base, 1.0f);
    // Dirty bits are cleared after drawing, so the next NeedsFrame sees only new changes.
    m_root->ClearDirty();
    if (IsTransitionRunning()) {
        // The transition draws over the root and under the UI controls.
        m_transition->Render(*this);
    }
    for (const auto& [id, control] : m_controls) {
        control->Render(m_base, 1.0f);
        control->ClearDirty();
    }
    for (const auto& [name, message] : m_messageLayers) {
        if (!message.hidden) {
            message.layer->Render(m_base, 1.0f);
            message.layer->ClearDirty();
        }
    }
    if (m_avoidPicture) {
        m_avoidPicture->Render(m_base, 1.0f);
        m_avoidPicture->ClearDirty();
    }
    for (auto& side : m_sideLayers) {
        side->Render(m_sideMatrix, 1.0f);
        side->ClearDirty();
    }
    if (m_overlay) m_overlay->Render(*this);
    // Present reports failure as true.
    return m_renderer->Present() ? ERenderResult::PresentFailed : ERenderResult::Presented;
}

void CStage::Commit() {
    m_root->Commit();
    // Power saving off stays off; on, the committed picture is drawn once.
    if (m_powerSaving != kPowerSavingOff) {
        // The committed picture is drawn on the next Render, even though nothing is dirty.
        m_powerSaving = kPowerSavingDrawNext;
    }
}

}  // namespace korvane
