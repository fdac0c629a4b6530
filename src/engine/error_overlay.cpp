// CErrorOverlay: the developer mode's error panel over the stage.
#include "engine/error_overlay.h"

#include <algorithm>

#include "fs/encoding.h"

namespace korvane {

namespace {

// `colour` (AARRGGBB) blended over the B, G, R bytes of a 32-bit row pixel;
// the target keeps its alpha byte.
void BlendPixel(uint8_t* pixel, uint32_t colour) {
    const uint32_t alpha = colour >> 24;
    const uint32_t rgb[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};  // B, G, R
    for (int i = 0; i < 3; ++i) pixel[i] = uint8_t((rgb[i] * alpha + pixel[i] * (255 - alpha) + 127) / 255);
}

void FillRect(ISurface& target, int top, int height, uint32_t colour) {
    if (target.GetPixelBits() == ISurface::kPixelBits8) return;
    const int bottom = std::min(target.GetHeight(), top + height);
    for (int y = std::max(0, top); y < bottom; ++y) {
        uint8_t* row = target.GetRow(y);
        if (!row) continue;
        for (int x = 0; x < target.GetWidth(); ++x) BlendPixel(row + size_t(x) * 4, colour);
    }
}

}  // namespace

CErrorOverlay::CErrorOverlay(std::unique_ptr<IFieldTextRenderer> text) : m_text(std::move(text)) {}

void CErrorOverlay::Add(const SReportedError& error) {
    m_shown.push_back(error);
    if (m_shown.size() > kMaxShown) {
        m_shown.pop_front();
        ++m_hidden;
    }
}

void CErrorOverlay::Dismiss() {
    m_shown.clear();
    m_hidden = 0;
}

int CErrorOverlay::PanelHeight() const {
    // Two lines per error (place and command, then the message), one for
    // the count of earlier errors.
    const int lines = int(m_shown.size()) * 2 + (m_hidden > 0 ? 1 : 0);
    return kMargin * 2 + lines * kLineHeight;
}

void CErrorOverlay::Render(CStage& stage) { RenderInto(stage.GetRenderer().GetTarget()); }

void CErrorOverlay::RenderInto(ISurface& target) {
    if (!IsShown()) return;
    FillRect(target, 0, PanelHeight(), kPanelColour);
    if (!m_text) return;
    int y = kMargin;
    if (m_hidden > 0) {
        m_text->Draw(target, {kMargin, y}, "+" + std::to_string(m_hidden) + " earlier", kTextHeight, kPlaceColour);
        y += kLineHeight;
    }
    for (const SReportedError& error : m_shown) {
        const int x = kMargin + m_text->Draw(target, {kMargin, y}, ToUtf8(ErrorPlace(error)) + " ", kTextHeight,
                                             kPlaceColour);
        m_text->Draw(target, {x, y}, ToUtf8(error.command), kTextHeight, kTextColour);
        y += kLineHeight;
        m_text->Draw(target, {kMargin * 3, y}, ToUtf8(error.message), kTextHeight, kTextColour);
        y += kLineHeight;
    }
}

}  // namespace korvane
