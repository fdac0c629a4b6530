// CKorvane: the backlog object, its page writing at "rp" and the reading state's backlog mode.
#include "engine/korvane.h"

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "engine/message_layers.h"
#include "fs/encoding.h"
#include "text/backlog.h"
#include "text/font_glyph_source.h"

namespace korvane {

CBackLog& CKorvane::Backlog() {
    if (m_backlog) return *m_backlog;
    // Each page shown in layer mode is drawn by a new layer made like the
    // current message layer.
    m_backlog = std::make_shared<CBackLog>([this]() -> std::shared_ptr<CLinkableTextLayer> {
        if (!m_stage) return nullptr;
        const int charset = int(GetEngineCharset());
        const std::shared_ptr<CTextLayer> model = CurrentTextLayer();
        auto layer = std::make_shared<CLinkableTextLayer>(
            m_stage->GetContext(), std::make_shared<CFontGlyphSource>(m_renderer, charset), charset,
            model ? model->GetStyle() : m_messages->defaultStyle);
        if (model) {
            layer->CopyPropertiesFrom(*model);
            layer->SetVisible(true);
        }
        return layer;
    });
    // A replayed voice plays through the voice tag's own handler; restoring
    // keeps it out of the page record.
    m_backlog->SetVoiceAction([this](const CScriptBlock& voice) { Dispatch(voice, true); });
    m_backlog->SetContextSource(
        [this]() { return m_stage ? m_stage->GetContext() : std::shared_ptr<CDisplayContext>(); });
    m_backlog->SetViewArea(
        [this]() { return TRect<float>::FromSize(0, 0, float(m_config.width), float(m_config.height)); });
    return *m_backlog;
}

void CKorvane::WriteBacklogPage(SMessageLayerState& state) {
    const CVariant* annotation = m_variables->Find("s.backlog.annotation");
    Backlog().AddPage(state.fontStack, state.pageRecord, m_backlogSettings.includeFont,
                      annotation ? annotation->GetString() : std::string(), *state.layer);
}

std::shared_ptr<CTextLayer> CKorvane::BacklogMessageLayer() {
    SMessageLayerState* state = EnsureMessageLayer(m_reading.backlogLayer);
    return state ? state->layer : nullptr;
}

bool CKorvane::OpenBacklogMode() {
    auto layer = std::dynamic_pointer_cast<CLinkableTextLayer>(BacklogMessageLayer());
    if (!layer || Backlog().OpenPages(layer)) return false;
    SetState(EState::Backlog);
    HideWindowLayers(m_backlogSettings.hideLayers);
    // The backlog's own message layer was hidden with the others; it shows
    // the pages, and gets its visibility back when the mode ends.
    layer->SetVisible(true);
    PlaceBacklogView(layer);
    return true;
}

void CKorvane::CloseBacklogMode() {
    PopState();
    ShowWindowLayers();
    if (m_backlog) m_backlog->CloseView();
    UnplaceBacklogView();
}

void CKorvane::PlaceBacklogView(const std::shared_ptr<CTextLayer>& layer) {
    UnplaceBacklogView();
    const auto parent = m_backlogSettings.parents.find(m_messages->current);
    if (parent == m_backlogSettings.parents.end() || !m_stage) return;
    const std::string& name = m_reading.backlogLayer;
    // The view is drawn as a child of that layer, in the tree's order and
    // with its place, scale and alpha; the entry is the engine's own, so a
    // layer of the same name there is never replaced.
    std::shared_ptr<CKorvaneLayer> holder = FindTagLayer(parent->second, false);
    if (!holder || holder->GetKind() != CLayerSet::kGroup || holder->FindChild(name) ||
        holder->SetChildNow(name, CKorvaneLayer::CreateWrapper(m_stage->GetContext(), layer, true))) {
        Log(kLevelWarning,
            "backlog: the layer " + parent->second + " cannot hold the backlog; it shows over the picture");
        return;
    }
    m_backlogPlacement.holder = holder;
    m_backlogPlacement.name = name;
    m_backlogPlacement.overlayHidden = m_stage->IsMessageLayerHidden(name);
    m_stage->SetMessageLayerHidden(name, true);
}

void CKorvane::UnplaceBacklogView() {
    std::shared_ptr<CLayerSet> holder = m_backlogPlacement.holder.lock();
    if (holder) holder->SetChildNow(m_backlogPlacement.name, nullptr);
    if (holder && m_stage) m_stage->SetMessageLayerHidden(m_backlogPlacement.name, m_backlogPlacement.overlayHidden);
    m_backlogPlacement = SBacklogPlacement();
}

}  // namespace korvane
