// CKorvane: the click-wait glyph, a tree layer shown at the end of the text while a click is awaited.
#include "engine/korvane.h"

#include "display/korvane_layer.h"
#include "engine/message_layers.h"
#include "text/text_layer.h"

namespace korvane {

namespace {

// Whether the command after the wait ends the page (the page glyph shows).
bool NextEndsPage(const CCaret& caret, const CScriptStore& scripts) {
    if (!caret.queue.empty()) return caret.queue.front().GetName() == "rp";
    const SParsedScript* script = caret.file.empty() ? nullptr : scripts.Find(caret.file);
    if (!script || caret.index < 0 || size_t(caret.index) >= script->commands.size()) return false;
    return script->commands[size_t(caret.index)].GetName() == "rp";
}

}  // namespace

void CKorvane::ShowClickGlyph() {
    HideClickGlyph();
    SMessageLayerState* state = m_messages->Current();
    if (!state) return;
    const SGlyphInfo& glyph = state->glyph;
    const bool page = NextEndsPage(m_caret, m_scripts) && !glyph.pageLayer.empty();
    const std::string& name = page ? glyph.pageLayer : glyph.layer;
    if (name.empty()) return;
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(name, false);
    if (!layer) return;
    m_clickGlyph.shown = layer;
    m_clickGlyph.messageLayer = m_messages->current;
    m_clickGlyph.page = page;
    UpdateClickGlyph();
}

void CKorvane::RestoreClickGlyph() {
    // The waits that show it: "@", "stop", and a "wait" for time or text.
    const EState state = m_caret.state;
    const bool timedOrText = m_caret.waitTime || m_caret.waitText;
    if (state == EState::ClickWait || state == EState::Stopped || (state == EState::Waiting && timedOrText)) {
        ShowClickGlyph();
    }
}

void CKorvane::HideClickGlyph() {
    if (std::shared_ptr<IDisplayObject> shown = m_clickGlyph.shown.lock()) shown->SetVisible(false);
    m_clickGlyph.shown.reset();
}

void CKorvane::UpdateClickGlyph() {
    std::shared_ptr<IDisplayObject> shown = m_clickGlyph.shown.lock();
    if (!shown) return;
    // A handler's jump ends a wait without a state change.
    if (m_caret.state == EState::Running) {
        HideClickGlyph();
        return;
    }
    const auto found = m_messages->layers.find(m_clickGlyph.messageLayer);
    if (found == m_messages->layers.end() || !found->second.layer) {
        HideClickGlyph();
        return;
    }
    // Skipping shows no glyph; the hide and backlog modes hide it too.
    shown->SetVisible(!IsSkipping() && !m_clickGlyph.hiddenByMode);
    const SGlyphInfo& glyph = found->second.glyph;
    const float left = m_clickGlyph.page ? glyph.pageLeft : glyph.left;
    const float top = m_clickGlyph.page ? glyph.pageTop : glyph.top;
    if (!glyph.homing) {
        shown->SetLeft(left);
        shown->SetTop(top);
        return;
    }
    CTextLayer& text = *found->second.layer;
    const TPoint<float> end = text.GlyphPoint(shown->GetWidth());
    CMatrix2D matrix;
    text.ApplyLocalTransform(matrix);
    const TPoint<float> at = matrix.Apply(end.x, end.y);
    shown->SetLeft(at.x + left);
    shown->SetTop(at.y + top);
}

}  // namespace korvane
