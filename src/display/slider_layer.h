// CUISlider: a track image and a handle image; dragging the handle writes an integer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/display_context.h"
#include "display/display_object.h"
#include "display/image_layer.h"

namespace korvane {

// What a slider is made from. An absent field fails Init, except that one
// of hasWidth and hasHeight is enough (their values are not used: the
// images give the sizes).
struct SSliderParams {
    std::optional<float> x;  // the track's left and top
    std::optional<float> y;
    bool hasWidth = false;   // horizontal
    bool hasHeight = false;  // vertical (when not horizontal)
    std::optional<std::string> backgroundPath;
    std::optional<std::string> controllerPath;
    std::optional<int32_t> varMin;
    std::optional<int32_t> varMax;
    std::optional<int32_t> varNow;
    std::function<void(int32_t)> onSlide;  // called with the new value
};

// The engine's UI control. Sliders are not layers of the tree: the stage
// keeps them among its UI controls, updates them after the root and draws
// them after the transition. The handle follows the pointer while the
// left button, pressed on the track, is held; each move calls onSlide with
// minimum + trunc(offset × range ÷ track).
//
// A slider whose track has no length (the handle as long as the track) or
// whose range is 0 cannot divide by either: its handle stays at the track's
// start and a drag reports the minimum.
class CUISlider final : public CDisplayObject {
public:
    enum EOrientation : int { kHorizontal = 0, kVertical = 1 };
    using FLoadImage = std::function<std::shared_ptr<ISurface>(const std::string& file)>;

    CUISlider(std::shared_ptr<CDisplayContext> context, FLoadImage loadImage);

    // True on failure (a missing parameter or an image that cannot be
    // loaded); the slider is then unusable.
    bool Init(const SSliderParams& params);

    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    int GetDirty() const override;
    void ClearDirty() override;

    EOrientation GetOrientation() const { return m_orientation; }
    float GetTrackLength() const { return m_track; }
    const CLayer& GetBackground() const { return *m_background; }
    const CLayer& GetHandle() const { return *m_handle; }
    bool IsDragging() const { return m_dragging != 0; }

protected:
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

private:
    // The handle's offset from the track's start for `value`.
    float OffsetOf(int32_t value) const;

    std::shared_ptr<CDisplayContext> m_context;
    FLoadImage m_loadImage;
    EOrientation m_orientation = kHorizontal;
    std::shared_ptr<CLayer> m_background;
    std::shared_ptr<CLayer> m_handle;
    float m_track = 0;
    int32_t m_minimum = 0;
    int64_t m_range = 0;
    std::function<void(int32_t)> m_onSlide;
    uint8_t m_dragging = 0;
    float m_last = 0;
    bool m_ready = false;
};

}  // namespace korvane
