// CKorvaneLayer: the engine's layer set (root, tag-made layers, wrappers).
#pragma once

#include <memory>

#include "display/layer_set.h"
#include "display/tween_id_list.h"

namespace korvane {

// Something that animates a layer's content every frame (a movie player).
class ILayerAnimator {
public:
    virtual ~ILayerAnimator() = default;
    // Called once in every Render of the layer, before it draws.
    virtual void Advance() = 0;
    virtual bool IsPlaying() const = 0;
};

class CKorvaneLayer final : public CLayerSet {
public:
    CKorvaneLayer(std::shared_ptr<CDisplayContext> context, EKind kind) : CLayerSet(std::move(context), kind) {}

    static std::shared_ptr<CKorvaneLayer> CreateGroup(std::shared_ptr<CDisplayContext> context);
    // A content holder showing `content` (usually a CLayer).
    static std::shared_ptr<CKorvaneLayer> CreateContent(std::shared_ptr<CDisplayContext> context,
                                                        std::shared_ptr<ILayer> content);
    // An image layer: a content holder of a new CLayer with `image`.
    static std::shared_ptr<CKorvaneLayer> CreateImage(std::shared_ptr<CDisplayContext> context,
                                                      std::shared_ptr<ISurface> image);
    // Puts a plain display object (a message layer, the backlog) into the
    // tree; with `directEdit` edits go straight to it without pages.
    static std::shared_ptr<CKorvaneLayer> CreateWrapper(std::shared_ptr<CDisplayContext> context,
                                                        std::shared_ptr<IDisplayObject> wrapped, bool directEdit);

    std::shared_ptr<CLayerSet> NewGroup() const override { return CreateGroup(GetContext()); }
    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    void Render(const CMatrix2D& parent, float parentAlpha) override;
    // True whenever an animator is attached (playing or not).
    bool IsBusy(bool backPage) const override;

    void SetAnimator(std::shared_ptr<ILayerAnimator> animator) { m_animator = std::move(animator); }
    const std::shared_ptr<ILayerAnimator>& GetAnimator() const { return m_animator; }
    bool IsAnimatorPlaying() const { return m_animator && m_animator->IsPlaying(); }

    // The tweens started on this layer ("lytweendel" finishes them all).
    CTweenIdList& GetTweens() { return m_tweens; }
    const CTweenIdList& GetTweens() const { return m_tweens; }

private:
    std::shared_ptr<ILayerAnimator> m_animator;
    CTweenIdList m_tweens;
};

}  // namespace korvane
