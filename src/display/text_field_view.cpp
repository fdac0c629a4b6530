// CTextFieldView: painting the field's picture and placing it in window space.
#include "display/text_field_view.h"

#include <algorithm>

#include "gfx/layer_draw.h"
#include "gfx/resampler.h"
#include "input/text_field.h"

namespace korvane {
namespace {

bool SameRect(const TRect<int>& a, const TRect<int>& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

void FillRect(ISurface& surface, int left, int top, int width, int height, uint32_t colour) {
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(surface.GetWidth(), left + width), y1 = std::min(surface.GetHeight(), top + height);
    const uint32_t pixel = 0xFF000000u | colour;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = surface.GetRow(y);
        for (int x = x0; row && x < x1; ++x) {
            uint8_t* p = row + size_t(x) * 4;
            p[0] = uint8_t(pixel), p[1] = uint8_t(pixel >> 8), p[2] = uint8_t(pixel >> 16), p[3] = uint8_t(pixel >> 24);
        }
    }
}

// The composition shows inside the text at the caret, so text offsets
// after it move right by its length. A selection that starts at the caret
// starts after the composition; one that ends there ends before it.
size_t ToShownOffset(size_t offset, size_t caret, size_t compositionSize, bool isBegin) {
    return offset > caret || (isBegin && offset == caret) ? offset + compositionSize : offset;
}

}  // namespace

CTextFieldView::CTextFieldView(std::shared_ptr<CDisplayContext> context, FFieldSource field,
                               std::shared_ptr<IFieldTextRenderer> text)
    : m_context(std::move(context)), m_field(std::move(field)), m_text(std::move(text)) {}

std::shared_ptr<IDisplayObject> CTextFieldView::Clone(bool copy) const {
    auto clone = std::make_shared<CTextFieldView>(m_context, m_field, m_text);
    if (copy) {
        clone->CopyPropertiesFrom(*this);
    }
    return clone;
}

const CTextField* CTextFieldView::CurrentField() const {
    const CTextField* field = m_field ? m_field() : nullptr;
    return field && field->IsCreated() ? field : nullptr;
}

bool CTextFieldView::IsDrawn(const CTextField& field) const {
    const ISurface& target = m_context->GetRenderer().GetTarget();
    return m_drawnValid && SameRect(m_drawn.rect, field.GetRect()) && m_drawn.caret == field.GetCaret() &&
           m_drawn.selectionBegin == field.GetSelectionBegin() && m_drawn.selectionEnd == field.GetSelectionEnd() &&
           m_drawn.targetWidth == target.GetWidth() && m_drawn.targetHeight == target.GetHeight() &&
           m_drawn.text == field.GetText() && m_drawn.composition == field.GetComposition();
}

void CTextFieldView::Tick(const CMatrix2D& /*world*/, float /*alpha*/, int /*dirtyBits*/) {
    // Typing changes no display property, so power saving learns of it here.
    const CTextField* field = CurrentField();
    if (field && !IsDrawn(*field)) {
        AddDirty(kDirtyContent);
    }
}

void CTextFieldView::Draw(const CMatrix2D& /*world*/, float alpha, int /*dirtyBits*/) {
    const CTextField* field = CurrentField();
    if (!field) {
        return;
    }
    if (!IsDrawn(*field)) {
        Redraw(*field);
    }
    if (!m_picture) {
        return;
    }
    IGraphicsRenderer& renderer = m_context->GetRenderer();
    SResampleRequest request;
    request.image = m_picture;
    request.clip = TRect<int>::FromSize(0, 0, 0, 0);
    request.world = SAffine2D::Translation(m_pictureAt.x, m_pictureAt.y);
    request.targetWidth = renderer.GetTarget().GetWidth();
    request.targetHeight = renderer.GetTarget().GetHeight();
    const SPreparedImage prepared = PrepareImage(request);
    if (!prepared.empty) {
        DrawLayerImage(renderer, prepared, alpha, ELayerMode::Normal, 0);
    }
}

void CTextFieldView::Redraw(const CTextField& field) {
    const ISurface& target = m_context->GetRenderer().GetTarget();
    m_drawn.rect = field.GetRect();
    m_drawn.text = field.GetText();
    m_drawn.caret = std::min(field.GetCaret(), m_drawn.text.size());
    m_drawn.selectionBegin = std::min(field.GetSelectionBegin(), m_drawn.text.size());
    m_drawn.selectionEnd = std::min(field.GetSelectionEnd(), m_drawn.text.size());
    m_drawn.composition = field.GetComposition();
    m_drawn.targetWidth = target.GetWidth();
    m_drawn.targetHeight = target.GetHeight();
    m_drawnValid = true;
    // Only the part inside the target gets pixels: a field rectangle comes
    // from script numbers and may be far larger than the window.
    const TRect<int>& rect = m_drawn.rect;
    const int64_t x0 = std::max<int64_t>(rect.left, 0), y0 = std::max<int64_t>(rect.top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.left) + rect.width, m_drawn.targetWidth);
    const int64_t y1 = std::min<int64_t>(int64_t(rect.top) + rect.height, m_drawn.targetHeight);
    if (rect.IsEmpty() || x1 <= x0 || y1 <= y0) {
        m_picture.reset();
        return;
    }
    const int width = int(x1 - x0), height = int(y1 - y0);
    m_pictureAt = {int(x0), int(y0)};
    // Opaque: the box covers its rectangle, and an opaque picture is copied
    // exactly where an alpha one would be blended.
    if (!m_picture || m_picture->GetWidth() != width || m_picture->GetHeight() != height) {
        m_picture = m_context->GetRenderer().CreateSurface();
        if (!m_picture || m_picture->Create(width, height, ISurface::kPixelBits32Opaque, 0)) {
            m_picture.reset();
            return;
        }
    }
    Fill(0, 0, rect.width, rect.height, kBackgroundColour);
    PaintText();
    // The border goes last so a glyph reaching past the gap cannot cover it.
    Fill(0, 0, rect.width, 1, kBorderColour);
    Fill(0, rect.height - 1, rect.width, 1, kBorderColour);
    Fill(0, 0, 1, rect.height, kBorderColour);
    Fill(rect.width - 1, 0, 1, rect.height, kBorderColour);
}

TPoint<int> CTextFieldView::ToPicture(int x, int y) const {
    return {x + m_drawn.rect.left - m_pictureAt.x, y + m_drawn.rect.top - m_pictureAt.y};
}

void CTextFieldView::Fill(int x, int y, int width, int height, uint32_t colour) {
    const TPoint<int> at = ToPicture(x, y);
    FillRect(*m_picture, at.x, at.y, width, height, colour);
}

void CTextFieldView::ScrollToCaret(int caretX, int textWidth, int innerWidth) {
    // Keep the caret column inside the box and no more of the line hidden
    // on the left than needed to show its end.
    m_scroll = std::min(m_scroll, std::max(0, textWidth + 1 - innerWidth));
    if (caretX - m_scroll > innerWidth - 1) {
        m_scroll = caretX - (innerWidth - 1);
    }
    m_scroll = std::max(0, std::min(m_scroll, caretX));
}

void CTextFieldView::PaintText() {
    const int lineTop = kInset;
    const int lineHeight = m_drawn.rect.height - 2 * kInset;
    const int innerWidth = m_drawn.rect.width - 2 * kInset;
    if (lineHeight <= 0 || innerWidth <= 0 || !m_text) {
        return;
    }
    const SDrawnState& s = m_drawn;
    const size_t compositionEnd = s.caret + s.composition.size();
    std::string shown = s.text;
    shown.insert(s.caret, s.composition);
    const int caretX = m_text->Measure(std::string_view(shown).substr(0, compositionEnd), lineHeight);
    ScrollToCaret(caretX, m_text->Measure(shown, lineHeight), innerWidth);
    const int origin = kInset - m_scroll;
    if (s.selectionEnd > s.selectionBegin) {
        const size_t begin = ToShownOffset(s.selectionBegin, s.caret, s.composition.size(), true);
        const size_t end = ToShownOffset(s.selectionEnd, s.caret, s.composition.size(), false);
        const int x0 = m_text->Measure(std::string_view(shown).substr(0, begin), lineHeight);
        const int x1 = m_text->Measure(std::string_view(shown).substr(0, end), lineHeight);
        Fill(origin + x0, lineTop, x1 - x0, lineHeight, kSelectionColour);
    }
    m_text->Draw(*m_picture, ToPicture(origin, lineTop), shown, lineHeight, kTextColour);
    if (!s.composition.empty()) {
        const int start = m_text->Measure(std::string_view(shown).substr(0, s.caret), lineHeight);
        Fill(origin + start, lineTop + lineHeight - 1, caretX - start, 1, kTextColour);
    }
    Fill(origin + caretX, lineTop, 1, lineHeight, kCaretColour);
}

}  // namespace korvane
