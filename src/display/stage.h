// CStage: the root layer, the draw order of a frame, fitting and power saving.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "display/display_context.h"
#include "display/image_layer.h"
#include "display/korvane_layer.h"
#include "gfx/graphics_renderer.h"
#include "gfx/stage_layout.h"

namespace korvane {

class CStage;

// The running transition, drawn between the root and the UI controls.
// The transition code implements it; while it runs the update pass stops.
class IStageTransition {
public:
    virtual ~IStageTransition() = default;
    virtual bool IsRunning() const = 0;
    // Draws the new picture over the old one (called after the root).
    virtual void Render(CStage& stage) = 0;
};

// Drawn over everything else, after the letter-box bars, in window pixels
// (the developer mode's error overlay).
class IStageOverlay {
public:
    virtual ~IStageOverlay() = default;
    virtual void Render(CStage& stage) = 0;
};

class CStage {
public:
    enum EPowerSaving : int { kPowerSavingOff = 0, kPowerSavingOn = 1, kPowerSavingDrawNext = 2 };
    enum class ERenderResult { Presented, Skipped, PresentFailed };

    // `renderer` is initialised; the game size (≤ 0: the renderer's size)
    // is fitted into it. `sidePicture` (may be null) tiles the bars.
    CStage(std::shared_ptr<IGraphicsRenderer> renderer, int gameWidth, int gameHeight, bool sideCut,
           std::shared_ptr<ISurface> sidePicture, int powerSaving);

    const std::shared_ptr<CKorvaneLayer>& GetRoot() const { return m_root; }
    const std::shared_ptr<CDisplayContext>& GetContext() const { return m_context; }
    IGraphicsRenderer& GetRenderer() const { return *m_renderer; }
    int GetGameWidth() const { return m_gameWidth; }
    int GetGameHeight() const { return m_gameHeight; }
    // A new image layer bound to this stage (not yet in the tree).
    std::shared_ptr<CKorvaneLayer> CreateImageLayer(std::shared_ptr<ISurface> image) const;

    void SetPointerState(std::shared_ptr<const IPointerState> pointer) {
        m_context->SetPointerState(std::move(pointer));
    }
    void SetHandlerRunner(CDisplayContext::CHandlerRunner runner) { m_context->SetHandlerRunner(std::move(runner)); }

    // Message layers by name (drawn in name order over the UI controls).
    void SetMessageLayer(const std::string& name, std::shared_ptr<IDisplayObject> layer);
    void RemoveMessageLayer(const std::string& name) { m_messageLayers.erase(name); }
    std::shared_ptr<IDisplayObject> FindMessageLayer(const std::string& name) const;
    void SetMessageLayerHidden(const std::string& name, bool hidden);
    bool IsMessageLayerHidden(const std::string& name) const {
        const auto found = m_messageLayers.find(name);
        return found != m_messageLayers.end() && found->second.hidden;
    }
    // UI controls by id (drawn in id order over the root).
    void SetControl(int id, std::shared_ptr<IDisplayObject> control);
    void RemoveControl(int id) { m_controls.erase(id); }
    std::shared_ptr<IDisplayObject> FindControl(int id) const;
    void SetTransition(std::shared_ptr<IStageTransition> transition) { m_transition = std::move(transition); }
    const std::shared_ptr<IStageTransition>& GetTransition() const { return m_transition; }
    bool IsTransitionRunning() const { return m_transition && m_transition->IsRunning(); }
    // The picture of avoid mode, drawn over the message layers; null: none.
    void SetAvoidPicture(std::shared_ptr<IDisplayObject> picture) { m_avoidPicture = std::move(picture); }
    // The last pass of every drawn frame; null: none.
    void SetOverlay(std::shared_ptr<IStageOverlay> overlay) { m_overlay = std::move(overlay); }
    // While a full-window movie plays, the stage draws nothing.
    void SetFullWindowVideoPlaying(bool playing) { m_fullWindowVideo = playing; }

    // The update pass of a frame: hover, clicks and drags, topmost first.
    void Update();
    // The render pass: draws and presents the frame unless power saving
    // finds nothing to draw.
    ERenderResult Render();
    // Commits the root's back pages; power saving draws the next frame.
    void Commit();
    // Something on the fore pages changes by itself (dirty or animated).
    bool IsBusy() const;
    // Whether a frame with power saving on would be drawn.
    bool NeedsFrame() const;

    // With power saving on, draws the next frame even if nothing changed
    // (the window was exposed or resized).
    void RequestFrame() {
        if (m_powerSaving != kPowerSavingOff) {
            m_powerSaving = kPowerSavingDrawNext;
        }
    }
    int GetPowerSaving() const { return m_powerSaving; }
    void SetPowerSaving(int mode);
    // Recomputes the fit after the renderer's size changed.
    void Refit();
    const SStageLayout& GetLayout() const { return m_layout; }
    const CMatrix2D& GetBaseMatrix() const { return m_base; }
    const std::shared_ptr<CLayer>& GetSideLayer(int index) const { return m_sideLayers[index == 0 ? 0 : 1]; }

private:
    struct SMessageLayer {
        std::shared_ptr<IDisplayObject> layer;
        bool hidden = false;
    };

    void BuildBars();

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CDisplayContext> m_context;
    std::shared_ptr<CKorvaneLayer> m_root;
    std::map<std::string, SMessageLayer> m_messageLayers;
    std::map<int, std::shared_ptr<IDisplayObject>> m_controls;
    std::shared_ptr<IStageTransition> m_transition;
    std::shared_ptr<IDisplayObject> m_avoidPicture;
    std::shared_ptr<IStageOverlay> m_overlay;
    std::shared_ptr<CLayer> m_sideLayers[2];
    std::shared_ptr<ISurface> m_barSurface;
    std::shared_ptr<ISurface> m_sidePicture;
    int m_gameWidth;
    int m_gameHeight;
    bool m_sideCut;
    SStageLayout m_layout;
    CMatrix2D m_base;
    CMatrix2D m_sideMatrix;  // window pixels
    int m_powerSaving = kPowerSavingOff;
    bool m_fullWindowVideo = false;
};

}  // namespace korvane
