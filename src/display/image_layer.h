// CLayer: the image content of a layer, drawn by the software renderer.
#pragma once

#include <array>
#include <memory>

#include "display/display_context.h"
#include "display/display_object.h"
#include "display/layer.h"
#include "gfx/resampler.h"

namespace korvane {

class CLayer : public CDisplayObject, public virtual ILayer {
public:
    explicit CLayer(std::shared_ptr<CDisplayContext> context);

    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    // Clip width (height) when non-zero, else the image's.
    float GetWidth() const override;
    float GetHeight() const override;

    std::shared_ptr<ISurface> GetImage() const override { return m_image; }
    std::shared_ptr<ISurface> GetMask() const override { return m_mask; }
    uint32_t GetColourKey() const override { return m_colourKey; }
    std::pair<int, int> GetIntegerPair() const override { return m_pair; }
    int GetClickableThreshold() const override { return m_clickableThreshold; }
    bool GetDraggable() const override { return m_draggable; }
    TRect<float> GetDragArea() const override { return m_dragArea; }
    const SLayerEventHandler* GetEventHandler(int type) const override;
    bool IsEventEnabled(int type) const override;

    // Also drops the mask and the prepared copy (the content changed).
    void SetImage(std::shared_ptr<ISurface> image) override;
    bool SetMask(std::shared_ptr<ISurface> mask) override;
    void SetColourKey(uint32_t key) override;
    // (vague, step) of a rule transition: with vague ≥ 0 the mask is a rule
    // image turned into coverage each time the pair changes.
    void SetIntegerPair(std::pair<int, int> pair) override;
    void SetClickableThreshold(int threshold) override { m_clickableThreshold = threshold; }
    void SetDraggable(bool draggable) override { m_draggable = draggable; }
    void SetDragArea(const TRect<float>& area) override { m_dragArea = area; }
    void SetEventHandler(int type, SLayerEventHandler handler) override;
    void SetEventEnabled(int type, bool enabled) override;
    void BeginDrag() override;

    // Whether the cursor is over an image pixel of this layer, using the
    // world matrix of the last pass and the clickable threshold.
    bool HitTest() const;
    // Builds the transformed copy for `world` when the content, the matrix
    // or the target size changed since the last one.
    void Prepare(const CMatrix2D& world, int dirtyBits);
    const CMatrix2D& GetInverseWorld() const { return m_inverseWorld; }
    // Where the last prepared image lands in target coordinates.
    const TRect<int>& GetLastDest() const { return m_prepared.dest; }
    bool IsDragging() const { return !(m_dragStartCursor.x == -1 && m_dragStartCursor.y == -1); }

protected:
    void UpdateWorld() override;
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

private:
    bool HasActiveHandler(int type) const;
    void FireIfActive(int type);
    void Drag(const IPointerState& pointer);
    void DrawThroughEffect(IGraphicsRenderer& renderer, const CMatrix2D& world, float alpha);
    // The mask the next prepared copy uses: the plain mask, or the rule
    // coverage of the mask for the current (vague, step).
    std::shared_ptr<const ISurface> CurrentMask();

    std::shared_ptr<CDisplayContext> m_context;
    std::shared_ptr<ISurface> m_image;
    std::shared_ptr<ISurface> m_mask;  // 8-bit, the image's size
    std::shared_ptr<ISurface> m_ruleCoverage;  // working mask while the pair's vague is ≥ 0
    uint32_t m_colourKey = 0;
    std::pair<int, int> m_pair{-1, 0};
    int m_clickableThreshold = 0;
    bool m_draggable = false;
    TRect<float> m_dragArea = kNoDragArea;
    std::array<SLayerEventHandler, kEventTypeCount> m_handlers;
    std::array<bool, kEventTypeCount> m_enabled{true, true, true, true, true, true};
    bool m_wasOver = false;
    TPoint<float> m_dragStartCursor{-1, -1};
    TPoint<float> m_dragStartPosition;
    CMatrix2D m_inverseWorld;
    bool m_inverseValid = true;
    SPreparedImage m_prepared;
    bool m_preparedValid = false;
    CMatrix2D m_preparedWorld;
    int m_preparedTargetWidth = 0;
    int m_preparedTargetHeight = 0;
};

}  // namespace korvane
