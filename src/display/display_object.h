// IDisplayObject and CDisplayObject: the drawable item of the display tree.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/rect.h"
#include "display/matrix_2d.h"

namespace korvane {

// Bits of the dirty word.
enum EDirtyBits : int {
    kDirtyTransform = 0x01,  // position or transform must be recomputed
    kDirtyAlpha = 0x02,
    kDirtyContent = 0x04,    // pixels or geometry changed: redraw
    kDirtyLayerMode = 0x08,
    kDirtyColourKey = 0x10,
    kDirtyVisible = 0x20,
};

// Layer modes as scripts and renderers number them.
enum ELayerModeValue : int { kModeNormal = 0, kModeAdd = 1, kModeMultiply = 2, kModeColourKey = 3, kModeScreen = 4 };

using COutline = std::array<TPoint<float>, 4>;

class IDisplayObject {
public:
    virtual ~IDisplayObject() = default;
    // A new object of the same class; with `copy` every property too.
    virtual std::shared_ptr<IDisplayObject> Clone(bool copy) const = 0;
    // Per-frame passes over the subtree: input and hover (Update) and drawing
    // through the renderer (Render). Alpha is the parent's accumulated alpha.
    virtual void Update(const CMatrix2D& parent, float parentAlpha) = 0;
    virtual void Render(const CMatrix2D& parent, float parentAlpha) = 0;

    virtual float GetLeft() const = 0;
    virtual float GetTop() const = 0;
    virtual float GetRight() const = 0;   // left + width − 1
    virtual float GetBottom() const = 0;  // top + height − 1
    virtual float GetWidth() const = 0;   // content size; 0 without content
    virtual float GetHeight() const = 0;
    virtual float GetAlpha() const = 0;   // 0.0..1.0
    virtual float GetAnchorX() const = 0;
    virtual float GetAnchorY() const = 0;
    virtual float GetXScale() const = 0;  // factors, 1.0 = 100 %
    virtual float GetYScale() const = 0;
    virtual float GetRotate() const = 0;  // degrees, in (−360, 360)
    virtual bool GetReverseX() const = 0;
    virtual bool GetReverseY() const = 0;
    virtual TRect<float> GetClip() const = 0;  // width 0: the whole content
    virtual int GetLayerMode() const = 0;
    virtual bool GetNegative() const = 0;
    virtual bool GetGrayscale() const = 0;
    virtual uint32_t GetColourMultiply() const = 0;  // 0xAARRGGBB, 0 = none
    virtual bool GetVisible() const = 0;
    // The dirty word; 0 when the object is fully transparent and nothing
    // but a content change is pending (an invisible change needs no frame).
    virtual int GetDirty() const = 0;

    // Each setter does nothing for an equal value; otherwise it stores the
    // value and adds the dirty bits the property needs.
    virtual void SetLeft(float v) = 0;
    virtual void SetTop(float v) = 0;
    virtual void SetAlpha(float v) = 0;
    virtual void SetAnchorX(float v) = 0;
    virtual void SetAnchorY(float v) = 0;
    virtual void SetXScale(float v) = 0;
    virtual void SetYScale(float v) = 0;
    virtual void SetRotate(float degrees) = 0;
    virtual void SetReverseX(bool v) = 0;
    virtual void SetReverseY(bool v) = 0;
    virtual void SetClip(const TRect<float>& v) = 0;
    virtual void SetLayerMode(int v) = 0;
    virtual void SetNegative(bool v) = 0;
    virtual void SetGrayscale(bool v) = 0;
    virtual void SetColourMultiply(uint32_t v) = 0;
    virtual void SetVisible(bool v) = 0;
    virtual void AddDirty(int bits) = 0;

    // Grows `bounds` to hold the four content corners (0,0) .. (w−1,h−1)
    // mapped through `matrix` (after this object's local transform unless
    // `matrixIsFinal`). A bounds of width or height ≤ 0 counts as empty.
    // Nothing happens when the content has no size.
    virtual void ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix, bool matrixIsFinal) const = 0;
    // Appends the same four mapped corners as one polygon.
    virtual void CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix,
                                bool matrixIsFinal) const = 0;
    // Clears every dirty bit recorded as handled during this frame.
    virtual void ClearDirty() = 0;
};

// The property set every drawable shares, and the per-frame pass that
// turns it into a world matrix. Derived classes draw in Draw and react to
// input in Tick.
class CDisplayObject : public virtual IDisplayObject {
public:
    static constexpr int kInitialDirty = kDirtyTransform | kDirtyContent;

    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    void Update(const CMatrix2D& parent, float parentAlpha) override { Process(parent, parentAlpha, false); }
    void Render(const CMatrix2D& parent, float parentAlpha) override { Process(parent, parentAlpha, true); }

    float GetLeft() const override { return m_left; }
    float GetTop() const override { return m_top; }
    float GetRight() const override { return m_left + GetWidth() - 1; }
    float GetBottom() const override { return m_top + GetHeight() - 1; }
    float GetWidth() const override { return 0; }
    float GetHeight() const override { return 0; }
    float GetAlpha() const override { return m_alpha; }
    float GetAnchorX() const override { return m_anchorX; }
    float GetAnchorY() const override { return m_anchorY; }
    float GetXScale() const override { return m_xScale; }
    float GetYScale() const override { return m_yScale; }
    float GetRotate() const override { return m_rotate; }
    bool GetReverseX() const override { return m_reverseX; }
    bool GetReverseY() const override { return m_reverseY; }
    TRect<float> GetClip() const override { return m_clip; }
    int GetLayerMode() const override { return m_layerMode; }
    bool GetNegative() const override { return m_negative; }
    bool GetGrayscale() const override { return m_grayscale; }
    uint32_t GetColourMultiply() const override { return m_colourMultiply; }
    bool GetVisible() const override { return m_visible; }
    int GetDirty() const override;

    void SetLeft(float v) override { Store(m_left, v, kDirtyTransform); }
    void SetTop(float v) override { Store(m_top, v, kDirtyTransform); }
    void SetAlpha(float v) override { Store(m_alpha, v, kDirtyAlpha); }
    void SetAnchorX(float v) override { Store(m_anchorX, v, kDirtyTransform); }
    void SetAnchorY(float v) override { Store(m_anchorY, v, kDirtyTransform); }
    void SetXScale(float v) override { Store(m_xScale, v, kDirtyTransform | kDirtyContent); }
    void SetYScale(float v) override { Store(m_yScale, v, kDirtyTransform | kDirtyContent); }
    void SetRotate(float degrees) override;
    void SetReverseX(bool v) override { Store(m_reverseX, v, kDirtyTransform | kDirtyContent); }
    void SetReverseY(bool v) override { Store(m_reverseY, v, kDirtyTransform | kDirtyContent); }
    void SetClip(const TRect<float>& v) override;
    void SetLayerMode(int v) override;
    void SetNegative(bool v) override { Store(m_negative, v, kDirtyContent); }
    void SetGrayscale(bool v) override { Store(m_grayscale, v, kDirtyContent); }
    void SetColourMultiply(uint32_t v) override { Store(m_colourMultiply, v, kDirtyContent); }
    // Showing again also marks the content: an invisible object drops its
    // pending drawing bits (see Process).
    void SetVisible(bool v) override { Store(m_visible, v, v ? (kDirtyVisible | kDirtyContent) : kDirtyVisible); }
    void AddDirty(int bits) override { m_dirty |= bits; }

    void ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix, bool matrixIsFinal) const override;
    void CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix, bool matrixIsFinal) const override;
    void ClearDirty() override {
        m_dirty &= ~m_handled;
        m_handled = 0;
    }

    // M := M × translate(left, top) × translate(anchor) × rotate × scale ×
    // mirror × translate(−anchor), normalised after every step.
    virtual void ApplyLocalTransform(CMatrix2D& matrix) const;
    const CMatrix2D& GetWorld() const { return m_world; }
    // Copies every display property (not the dirty state) from `other`.
    void CopyPropertiesFrom(const IDisplayObject& other);

protected:
    // The shared pass of Update (draw false) and Render (draw true).
    virtual void Process(const CMatrix2D& parent, float parentAlpha, bool draw);
    // world := parent × local; marks the transform bit handled.
    virtual void UpdateWorld();
    virtual void Tick(const CMatrix2D& /*world*/, float /*alpha*/, int /*dirtyBits*/) {}
    virtual void Draw(const CMatrix2D& /*world*/, float /*alpha*/, int /*dirtyBits*/) {}
    void MarkHandled(int bits) { m_handled |= bits; }
    const CMatrix2D& GetParentMatrix() const { return m_parent; }

private:
    template <typename T>
    void Store(T& field, T value, int bits) {
        if (field == value) {
            return;
        }
        field = value;
        m_dirty |= bits;
    }

    float m_left = 0;
    float m_top = 0;
    float m_alpha = 1;
    float m_anchorX = 0;
    float m_anchorY = 0;
    float m_xScale = 1;
    float m_yScale = 1;
    float m_rotate = 0;
    bool m_reverseX = false;
    bool m_reverseY = false;
    TRect<float> m_clip{0, 0, 0, 0, 0, 0};
    int m_layerMode = kModeNormal;
    bool m_negative = false;
    bool m_grayscale = false;
    uint32_t m_colourMultiply = 0;
    bool m_visible = true;
    int m_dirty = kInitialDirty;
    int m_handled = 0;
    CMatrix2D m_world;
    CMatrix2D m_parent;
};

// Grows `bounds` by the corners of a w × h content mapped through `matrix`.
void ExtendBoundsByContent(TRect<float>& bounds, const CMatrix2D& matrix, float width, float height);
COutline MapContentOutline(const CMatrix2D& matrix, float width, float height);

}  // namespace korvane
