// CStageTransition: capture of the back pages, rule attachment and the finish procedure.
#include "display/stage_transition.h"

#include <algorithm>

#include "gfx/rule_mask.h"

namespace korvane {
namespace {

constexpr int kMaxVague = 255;  // rule values are bytes: a wider edge means nothing more
constexpr int kCaptureTag = 1;  // asks a GPU renderer for a render target

}  // namespace

CStageTransition::CStageTransition(CStage& stage)
    : m_stage(stage),
      m_layer(std::make_shared<CLayer>(stage.GetContext())),
      m_capture(stage.GetRenderer().CreateSurface()),
      m_rule(stage.GetRenderer().CreateSurface()) {
    if (m_capture->Create(stage.GetGameWidth(), stage.GetGameHeight(), ISurface::kPixelBits32Opaque, kCaptureTag)) {
        m_capture.reset();
    }
    m_layer->SetImage(m_capture);
}

void CStageTransition::StartCrossFade() {
    m_mode = kModeCrossFade;
    m_recapture = true;
    m_layer->SetAlpha(0.0f);
}

bool CStageTransition::SetRule(std::shared_ptr<ISurface> rule) {
    if (!rule || rule->GetPixelBits() != ISurface::kPixelBits8 || !rule->GetRow(0)) {
        return true;
    }
    const int width = m_stage.GetGameWidth(), height = m_stage.GetGameHeight();
    if (rule->GetWidth() == width && rule->GetHeight() == height) {
        m_rule = std::move(rule);
        return false;
    }
    std::shared_ptr<ISurface> tiled = m_stage.GetRenderer().CreateSurface();
    if (tiled->Create(width, height, ISurface::kPixelBits8, 0) || TileRule(*tiled, *rule)) {
        return true;
    }
    m_rule = std::move(tiled);
    return false;
}

void CStageTransition::StartRule(int vague) {
    m_mode = kModeRule;
    m_recapture = true;
    m_vague = std::clamp(vague, 0, kMaxVague);
    m_step = -m_vague;
    m_layer->SetAlpha(1.0f);
}

void CStageTransition::SetAlpha(float alpha) { m_layer->SetAlpha(alpha); }

void CStageTransition::SetStep(int step) { m_step = step; }

void CStageTransition::Finish() {
    if (m_mode == kModeRule) {
        m_layer->SetMask(nullptr);
        m_layer->SetIntegerPair({-1, 0});
    }
    m_mode = kModeNone;
    m_recapture = true;
    m_stage.Commit();
}

void CStageTransition::Recapture() {
    m_recapture = false;
    CKorvaneLayer& root = *m_stage.GetRoot();
    CDisplayContext& context = *m_stage.GetContext();
    IGraphicsRenderer& renderer = context.GetRenderer();
    {
        CTargetScope target(context, m_capture);
        // An empty back page draws nothing: the capture must not keep the
        // previous transition's picture.
        m_capture->Clear();
        renderer.SetCopyFirst(true);
        root.SetRenderingBackPage(true);
        root.Render(CMatrix2D(), 1.0f);
        root.SetRenderingBackPage(false);
    }
    // Nothing drawn leaves the flag set; the next layer must blend.
    renderer.SetCopyFirst(false);
    root.ClearDirty();
    m_layer->AddDirty(kDirtyContent);  // a resampled copy of the capture is stale
}

void CStageTransition::Render(CStage& stage) {
    if (m_mode == kModeNone || !m_capture) {
        return;
    }
    CKorvaneLayer& root = *stage.GetRoot();
    if (m_recapture || root.GetBackPage().GetDirty() != 0 || root.IsBusy(true)) {
        Recapture();
    }
    if (m_mode == kModeRule) {
        m_layer->SetMask(m_rule);
        m_layer->SetIntegerPair({m_vague, m_step});
    }
    m_layer->Render(stage.GetBaseMatrix(), 1.0f);
    m_layer->ClearDirty();
}

}  // namespace korvane
