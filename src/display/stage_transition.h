// CStageTransition: the new picture (the back pages) laid over the old one, by fade or rule.
#pragma once

#include <memory>

#include "display/image_layer.h"
#include "display/stage.h"
#include "gfx/surface.h"

namespace korvane {

// Owns the capture surface, the rule surface and the transition layer that
// draws the capture over the screen. The engine starts it, runs a tween on
// its alpha (cross-fade) or step (rule) and calls Finish at the tween's end.
class CStageTransition final : public IStageTransition {
public:
    enum EMode : int { kModeNone = 0, kModeCrossFade = 1, kModeRule = 2 };
    static constexpr int kDefaultVague = 32;

    // `stage` must outlive the transition (the stage holds it).
    explicit CStageTransition(CStage& stage);

    CStage& GetStage() const { return m_stage; }
    bool IsRunning() const override { return m_mode != kModeNone; }
    // The three frame steps: recapture the back pages when needed, attach
    // the rule in rule mode, draw the transition layer with the base matrix.
    void Render(CStage& stage) override;

    // Cross-fade: the capture starts fully transparent.
    void StartCrossFade();
    // Makes `rule` (8-bit) the rule: used directly when it has the game size,
    // else tiled into a game-size surface. True on failure (not 8-bit, no
    // pixels); the transition is then unchanged.
    bool SetRule(std::shared_ptr<ISurface> rule);
    // Rule mode with the edge softness `vague` (clamped to 0..255); the step
    // starts at −vague, where nothing of the new picture shows yet.
    void StartRule(int vague);
    // Tween targets: the transition layer's alpha (0..1), the rule step.
    void SetAlpha(float alpha);
    void SetStep(int step);
    // Drops the rule from the layer, stops, and commits the back pages
    // (the stage draws the committed picture next frame).
    void Finish();

    int GetMode() const { return m_mode; }
    int GetVague() const { return m_vague; }
    int GetStep() const { return m_step; }
    bool NeedsRecapture() const { return m_recapture; }
    const std::shared_ptr<CLayer>& GetLayer() const { return m_layer; }
    const std::shared_ptr<ISurface>& GetCapture() const { return m_capture; }
    const std::shared_ptr<ISurface>& GetRuleSurface() const { return m_rule; }

private:
    void Recapture();

    CStage& m_stage;
    std::shared_ptr<CLayer> m_layer;
    std::shared_ptr<ISurface> m_capture;  // game size, opaque, render-target tag
    std::shared_ptr<ISurface> m_rule;     // game size, 8-bit
    int m_mode = kModeNone;
    bool m_recapture = true;
    int m_vague = kDefaultVague;
    int m_step = 0;
};

}  // namespace korvane
