// CErrorOverlay: the developer mode's list of script errors, drawn over the
// whole stage until a click dismisses it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "display/stage.h"
#include "engine/reported_errors.h"
#include "gfx/surface.h"
#include "text/field_text_renderer.h"

namespace korvane {

class CErrorOverlay final : public IStageOverlay {
public:
    // The newest errors kept on screen; older ones are counted, not shown
    // (each one is on stderr as well).
    static constexpr size_t kMaxShown = 6;
    static constexpr int kTextHeight = 16;  // pixels per em
    static constexpr int kLineHeight = 20;  // pixels from line to line
    static constexpr int kMargin = 8;
    static constexpr uint32_t kPanelColour = 0xD8400000u;  // AARRGGBB: dark red, mostly opaque
    static constexpr uint32_t kTextColour = 0xFFFFFF;
    static constexpr uint32_t kPlaceColour = 0xFFD080;

    // `text` draws the lines (null: the panel alone is drawn).
    explicit CErrorOverlay(std::unique_ptr<IFieldTextRenderer> text);

    void Add(const SReportedError& error);
    // Hides the overlay and forgets what it showed.
    void Dismiss();
    bool IsShown() const { return !m_shown.empty(); }
    const std::deque<SReportedError>& Shown() const { return m_shown; }
    // Errors added since the last dismissal that no longer fit.
    int64_t Hidden() const { return m_hidden; }

    // Draws the panel over the stage as one more draw of the frame, so the
    // renderer redraws what lies under it like any layer's area.
    void Render(CStage& stage) override;
    // The panel for a stage `width` pixels wide: the panel colour with its
    // alpha and the lines drawn opaque on it; made again only after the
    // errors changed. Null while nothing is shown.
    std::shared_ptr<CSurface> Panel(int width);

private:
    int PanelHeight() const;

    std::unique_ptr<IFieldTextRenderer> m_text;
    std::deque<SReportedError> m_shown;
    int64_t m_hidden = 0;
    std::shared_ptr<CSurface> m_panel;
    bool m_panelStale = true;
};

}  // namespace korvane
