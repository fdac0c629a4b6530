// CErrorOverlay: the developer mode's error panel over the stage.
#include "engine/error_overlay.h"

#include <algorithm>

#include "fs/encoding.h"
#include "gfx/layer_draw.h"
#include "gfx/resampler.h"

namespace korvane {

CErrorOverlay::CErrorOverlay(std::unique_ptr<IFieldTextRenderer> text) : m_text(std::move(text)) {}

// Every new error marks the panel stale so the next Panel call rebuilds it. Past kMaxShown the
// oldest is dropped and counted instead: the seventh error leaves six shown and a hidden count of
// 1.
void CErrorOverlay::Add(const SReportedError& error) {
    m_panelStale = true;
    m_shown.push_back(error);
    if (m_shown.size() > kMaxShown) {
        m_shown.pop_front();
        ++m_hidden;
    }
}

// Dropping the cached panel and emptying the list makes IsShown false, so Panel returns null until
// the next Add.
void CErrorOverlay::Dismiss() {
    m_panelStale = true;
    m_panel.reset();
    m_shown.clear();
    m_hidden = 0;
}

int CErrorOverlay::PanelHeight() const {
    // Two lines per error (place and command, then the message), one for
    // the count of earlier errors.
    const int lines = int(m_shown.size()) * 2 + (m_hidden > 0 ? 1 : 0);
    // With six errors shown and some hidden there are 13 lines, so the height is 8 * 2 + 13 * 20 =
    // 276 pixels.
    return kMargin * 2 + lines * kLineHeight;
}

void CErrorOverlay::Render(CStage& stage) {
    IGraphicsRenderer& renderer = stage.GetRenderer();
    // The panel is as wide as the render target and is placed at its top left corner.
    std::shared_ptr<CSurface> panel = Panel(renderer.GetTarget().GetWidth());
    if (!panel) return;
    DrawLayerImage(renderer, PlacedImage(panel, 0, 0), 1.0, ELayerMode::Normal, 0);
}

std::shared_ptr<CSurface> CErrorOverlay::Panel(int width) {
    if (!IsShown() || width <= 0) return nullptr;
    // The cached panel is reused only while no error was added or dismissed and the width is
    // unchanged; a resized target forces a rebuild.
    if (!m_panelStale && m_panel && m_panel->GetWidth() == width) return m_panel;
    auto panel = std::make_shared<CSurface>();
    // A failed Create leaves the cached panel and the stale flag as they were.
    if (panel->Create(width, PanelHeight(), ISurface::kPixelBits32Alpha, 0)) return nullptr;
    panel->Fill(kPanelColour);
    if (m_text) {
        int y = kMargin;
        if (m_hidden > 0) {
            m_text->Draw(*panel, {kMargin, y}, "+" + std::to_string(m_hidden) + " earlier", kTextHeight, kPlaceColour);
            y += kLineHeight;
        }
        for (const SReportedError& error : m_shown) {
            // Draw returns how far the place text advanced, so the command starts right after it
            // on the same line.
            const int x = kMargin + m_text->Draw(*panel, {kMargin, y}, ToUtf8(ErrorPlace(error)) + " ", kTextHeight,
                                                 kPlaceColour);
            m_text->Draw(*panel, {x, y}, ToUtf8(error.command), kTextHeight, kTextColour);
            y += kLineHeight;
            // The message goes on its own line, indented to three margins (24 pixels).
            m_text->Draw(*panel, {kMargin * 3, y}, ToUtf8(error.message), kTextHeight, kTextColour);
            y += kLineHeight;
        }
    }
    m_panel = std::move(panel);
    m_panelStale = false;
    return m_panel;
}

}  // namespace korvane
