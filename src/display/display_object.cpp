// CDisplayObject: property setters, the local transform and the per-frame pass.
#include "display/display_object.h"

#include <algorithm>
#include <cmath>

namespace korvane {
namespace {

// All six fields are compared, right and bottom included.
bool SameRect(const TRect<float>& a, const TRect<float>& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height && a.right == b.right &&
           a.bottom == b.bottom;
}

}  // namespace

std::shared_ptr<IDisplayObject> CDisplayObject::Clone(bool copy) const {
    // Without `copy`, the clone is an object in its default state.
    auto clone = std::make_shared<CDisplayObject>();
    if (copy) {
        clone->CopyPropertiesFrom(*this);
    }
    return clone;
}

int CDisplayObject::GetDirty() const {
    // A fully transparent object whose only pending change is content reports nothing. Transform,
    // alpha and other bits are still reported.
    if (m_alpha == 0 && (m_dirty & ~kDirtyContent) == 0) {
        return 0;
    }
    return m_dirty;
}

void CDisplayObject::SetRotate(float degrees) {
    // Keeps the sign: −450 becomes −90, 720 becomes 0.
    Store(m_rotate, degrees - std::trunc(degrees / 360.0f) * 360.0f, kDirtyTransform | kDirtyContent);
}

void CDisplayObject::SetClip(const TRect<float>& v) {
    // An unchanged clip raises no dirty bit.
    if (SameRect(m_clip, v)) {
        return;
    }
    m_clip = v;
    m_dirty |= kDirtyContent;
}

void CDisplayObject::SetLayerMode(int v) {
    if (m_layerMode == v) {
        return;
    }
    m_layerMode = v;
    // Switching into colour-key mode also raises the colour-key bit.
    m_dirty |= v == kModeColourKey ? (kDirtyLayerMode | kDirtyColourKey) : kDirtyLayerMode;
}

void CDisplayObject::CopyPropertiesFrom(const IDisplayObject& other) {
    SetLeft(other.GetLeft());
    SetTop(other.GetTop());
    SetAlpha(other.GetAlpha());
    SetAnchorX(other.GetAnchorX());
    SetAnchorY(other.GetAnchorY());
    SetXScale(other.GetXScale());
    SetYScale(other.GetYScale());
    m_rotate = other.GetRotate();  // already reduced; no second reduction
    SetReverseX(other.GetReverseX());
    SetReverseY(other.GetReverseY());
    SetClip(other.GetClip());
    SetLayerMode(other.GetLayerMode());
    SetNegative(other.GetNegative());
    SetGrayscale(other.GetGrayscale());
    SetColourMultiply(other.GetColourMultiply());
    SetVisible(other.GetVisible());
    // kInitialDirty is added on top of whatever bits the setters raised.
    m_dirty |= kInitialDirty;
}

// Applied in this order, rotation, scaling and mirroring all act about the anchor point, offset
// from (left, top).
void CDisplayObject::ApplyLocalTransform(CMatrix2D& m) const {
    m.Translate(m_left, m_top);
    m.Translate(m_anchorX, m_anchorY);
    m.Rotate(m_rotate);
    m.Scale(m_xScale, m_yScale);
    if (m_reverseX) {
        m.MirrorX();
    }
    if (m_reverseY) {
        m.MirrorY();
    }
    m.Translate(-m_anchorX, -m_anchorY);
}

// The world matrix is the parent's matrix with the local transform applied, rebuilt in full each
// time.
void CDisplayObject::UpdateWorld() {
    m_world = m_parent;
    ApplyLocalTransform(m_world);
    m_handled |= kDirtyTransform;
}

void CDisplayObject::Process(const CMatrix2D& parent, float parentAlpha, bool draw) {
    // A hidden or flattened object cannot change the picture, so its
    // drawing bits are consumed; otherwise power saving would never find
    // a still frame while any layer is hidden.
    constexpr int kDrawingBits = kDirtyAlpha | kDirtyContent | kDirtyLayerMode | kDirtyColourKey;
    // An object with a non-positive scale neither draws nor ticks. Its world matrix and stored
    // parent are not updated either.
    if (m_xScale <= 0 || m_yScale <= 0) {
        m_handled |= kDrawingBits | kDirtyTransform | kDirtyVisible;
        return;
    }
    // Example: a parent that only translated raises just kDirtyTransform. A rotated or scaled
    // parent also raises kDirtyContent.
    if (!(parent == m_parent)) {
        // A moved parent only shifts the picture; any other change needs
        // a new resampled copy.
        m_dirty |= parent.SameLinearPart(m_parent) ? kDirtyTransform : (kDirtyTransform | kDirtyContent);
        m_parent = parent;
    }
    // This snapshot of the bits is what Draw or Tick receives.
    const int bits = m_dirty;
    if (bits & kDirtyTransform) {
        UpdateWorld();
    }
    m_handled |= kDirtyVisible;
    if (!m_visible) {
        m_handled |= kDrawingBits;
        return;
    }
    const float alpha = m_alpha * parentAlpha;
    if (draw) {
        // Below kEpsilon nothing is drawn, and kDirtyContent stays unhandled until a draw at
        // visible alpha.
        if (alpha >= CMatrix2D::kEpsilon) {
            Draw(m_world, alpha, bits);
            m_handled |= kDirtyContent;
        }
        // The colour-key bit is drawing state like the mode: without
        // handling it here a colour-key layer would stay dirty for ever.
        m_handled |= kDirtyAlpha | kDirtyLayerMode | kDirtyColourKey;
    } else {
        // The tick pass hands on no drawing bits; only transform and visible are marked handled on
        // it.
        Tick(m_world, alpha, bits);
    }
}

void ExtendBoundsByContent(TRect<float>& bounds, const CMatrix2D& matrix, float width, float height) {
    // A zero or negative size leaves the bounds unchanged.
    if (width <= 0 || height <= 0) {
        return;
    }
    const COutline corners = MapContentOutline(matrix, width, height);
    bool empty = bounds.width <= 0 || bounds.height <= 0;
    float l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    for (const auto& p : corners) {
        // Empty bounds start from the first corner rather than from their stored edges.
        if (empty) {
            l = r = p.x;
            t = b = p.y;
            empty = false;
            continue;
        }
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    bounds.left = l;
    bounds.top = t;
    // SetRight and SetBottom recompute width and height from the new inclusive edges.
    bounds.SetRight(r);
    bounds.SetBottom(b);
}

COutline MapContentOutline(const CMatrix2D& matrix, float width, float height) {
    // Corners sit at width − 1 and height − 1 to match the inclusive edges. Example: 10×5 under
    // the identity gives (0,0), (9,0), (9,4), (0,4), and ExtendBoundsByContent turns that into
    // width 10.
    return {matrix.Apply(0, 0), matrix.Apply(width - 1, 0), matrix.Apply(width - 1, height - 1),
            matrix.Apply(0, height - 1)};
}

void CDisplayObject::ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix, bool matrixIsFinal) const {
    CMatrix2D m = matrix;
    // Unless the matrix is marked final, it is taken as the parent's and the local transform is
    // applied to a copy.
    if (!matrixIsFinal) {
        ApplyLocalTransform(m);
    }
    ExtendBoundsByContent(bounds, m, GetWidth(), GetHeight());
}

void CDisplayObject::CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix,
                                    bool matrixIsFinal) const {
    // A zero-sized object adds no outline.
    if (GetWidth() <= 0 || GetHeight() <= 0) {
        return;
    }
    CMatrix2D m = matrix;
    if (!matrixIsFinal) {
        ApplyLocalTransform(m);
    }
    outlines.push_back(MapContentOutline(m, GetWidth(), GetHeight()));
}

}  // namespace korvane
