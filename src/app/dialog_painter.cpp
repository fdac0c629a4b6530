// CDialog's picture: the face, the text box or field, the buttons and the focus.
#include <algorithm>

#include "app/dialog.h"
#include "input/text_field.h"

namespace korvane {

namespace {

// Colours are 0xRRGGBB.
constexpr uint32_t kFaceColour = 0xF0F0F0;
constexpr uint32_t kBoxColour = 0xFFFFFF;
constexpr uint32_t kBorderColour = 0x7A7A7A;
constexpr uint32_t kFocusColour = 0x0078D7;
constexpr uint32_t kButtonColour = 0xE1E1E1;
constexpr uint32_t kButtonBorderColour = 0xADADAD;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kSelectionColour = 0xA8CCF0;
// Glyphs of a 20-pixel line: the em is four fifths of the cell.
constexpr int kGlyphPixels = CDialog::kFontPixels * 4 / 5;

// Clips the rectangle to the surface, so parts off the surface are dropped and a width or height
// of zero or less draws nothing. Each pixel is four bytes, low byte first: blue, green, red, then
// 0xFF alpha. For example, kFocusColour is written as the bytes D7 78 00 FF.
void FillRect(ISurface& surface, int left, int top, int width, int height, uint32_t colour) {
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(surface.GetWidth(), left + width), y1 = std::min(surface.GetHeight(), top + height);
    const uint32_t pixel = 0xFF000000u | colour;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = surface.GetRow(y);
        // A null row is skipped instead of written through.
        for (int x = x0; row && x < x1; ++x) {
            uint8_t* p = row + size_t(x) * 4;
            p[0] = uint8_t(pixel), p[1] = uint8_t(pixel >> 8), p[2] = uint8_t(pixel >> 16), p[3] = uint8_t(pixel >> 24);
        }
    }
}

// A frame `thickness` pixels wide just inside `rect`.
void FrameRect(ISurface& surface, const TRect<int>& rect, int thickness, uint32_t colour) {
    // The top and bottom strips span the full width. The side strips span the full height and
    // overlap the corners in the same colour.
    FillRect(surface, rect.left, rect.top, rect.width, thickness, colour);
    FillRect(surface, rect.left, rect.top + rect.height - thickness, rect.width, thickness, colour);
    FillRect(surface, rect.left, rect.top, thickness, rect.height, colour);
    FillRect(surface, rect.left + rect.width - thickness, rect.top, thickness, rect.height, colour);
}

}  // namespace

// Redraws the whole picture on every call, back to front: face, text box, text, face again over
// any overflow, frames, then buttons. The finished surface goes to the window.
void CDialog::Paint() {
    ISurface& picture = m_picture;
    FillRect(picture, 0, 0, m_size.x, m_size.y, kFaceColour);
    const TRect<int> box = GetTextBoxRect();
    FillRect(picture, box.left, box.top, box.width, box.height, kBoxColour);
    // Centres the 16-pixel glyphs (20 × 4 / 5) in a 20-pixel line: (20 − 16) / 2 = 2 pixels below
    // the box top.
    const int textTop = box.top + (kLineHeight - kGlyphPixels) / 2;
    if (m_field) {
        const std::string& text = m_field->GetText();
        const int x = box.left + 4;
        // The selection bounds are byte offsets into the UTF-8 text. Measuring the prefix up to
        // each offset gives the pixel where that part of the text is drawn, so the highlight lines
        // up with the glyphs.
        const size_t begin = m_field->GetSelectionBegin(), end = m_field->GetSelectionEnd();
        if (begin < end) {
            const int from = m_text->Measure(std::string_view(text).substr(0, begin), kGlyphPixels);
            const int to = m_text->Measure(std::string_view(text).substr(0, end), kGlyphPixels);
            FillRect(picture, x + from, box.top + 2, to - from, kLineHeight - 2, kSelectionColour);
        }
        m_text->Draw(picture, {x, textTop}, text, kGlyphPixels, kTextColour);
        // The caret sits after the text up to its byte offset. An uncommitted composition is drawn
        // there, and the caret moves past it by the width that Draw returns.
        const int caret = m_text->Measure(std::string_view(text).substr(0, m_field->GetCaret()), kGlyphPixels);
        const std::string& composition = m_field->GetComposition();
        int caretX = x + caret;
        if (!composition.empty()) {
            caretX += m_text->Draw(picture, {x + caret, textTop}, composition, kGlyphPixels, kTextColour);
        }
        // The one-pixel caret shows only while the text box has the focus.
        if (m_focus == kTextBox) FillRect(picture, caretX, box.top + 2, 1, kLineHeight - 2, kTextColour);
    } else {
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const int top = textTop + int(i) * kLineHeight;
            // Lines that would start at or below the box bottom are not drawn.
            if (top >= box.top + box.height) break;
            m_text->Draw(picture, {box.left + 4, top}, m_lines[i], kGlyphPixels, kTextColour);
        }
    }
    // Text running past the box is covered by the face again.
    FillRect(picture, box.left + box.width, box.top, m_size.x - box.left - box.width, box.height, kFaceColour);
    // This strip covers everything below the box, including lines that started inside it but run
    // past its bottom edge. The buttons are drawn after it, so they stay visible.
    FillRect(picture, 0, box.top + box.height, m_size.x, m_size.y - box.top - box.height, kFaceColour);
    // The focused control gets a 2-pixel frame in the focus colour. The others get a 1-pixel plain
    // border.
    FrameRect(picture, box, m_focus == kTextBox ? 2 : 1, m_focus == kTextBox ? kFocusColour : kBorderColour);
    for (EControl button : {kOk, kCancel}) {
        const TRect<int> rect = GetButtonRect(button);
        // A button whose rect has zero width is not drawn.
        if (rect.width == 0) continue;
        FillRect(picture, rect.left, rect.top, rect.width, rect.height, kButtonColour);
        FrameRect(picture, rect, m_focus == button ? 2 : 1, m_focus == button ? kFocusColour : kButtonBorderColour);
        const char* label = button == kOk ? "OK" : "Cancel";
        const int width = m_text->Measure(label, kGlyphPixels);
        // The label is centred in the button. For example, a 100 × 30 button with a 20-pixel-wide
        // label places it (100 − 20) / 2 = 40 pixels in and (30 − 16) / 2 = 7 pixels down.
        m_text->Draw(picture, {rect.left + (rect.width - width) / 2, rect.top + (rect.height - kGlyphPixels) / 2},
                     label, kGlyphPixels, kTextColour);
    }
    // Passes the surface's own pitch, so the window steps through rows at the surface's stride and
    // not at width × 4.
    m_window.Present(picture.GetRow(0), m_size.x, m_size.y, picture.GetPitch());
}

}  // namespace korvane
