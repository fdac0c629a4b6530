// CLayer: image, mask, software drawing, hit testing and pointer events.
#include "display/image_layer.h"

#include <algorithm>
#include <cmath>

#include "gfx/layer_draw.h"
#include "gfx/rule_mask.h"

namespace korvane {
namespace {

// This bound is checked before any size_t conversion, so a negative or too-large type can never
// index the handler or enabled tables.
bool ValidType(int type) { return type >= 0 && type < kEventTypeCount; }

// The four corners scripts give; "0,0,0,0" parses to width 1, which must
// still mean "no area".
bool AnyCornerNonZero(const TRect<float>& r) { return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0; }

// Clamps without std::clamp's precondition: a reversed range keeps `lo`.
float ClampTo(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Float clip values to whole pixels; far-out values cannot overflow int.
int ToPixel(float v) { return int(std::clamp(std::trunc(v), -1.0e9f, 1.0e9f)); }

}  // namespace

CLayer::CLayer(std::shared_ptr<CDisplayContext> context) : m_context(std::move(context)) {}

// Without `copy` the clone shares only the context. With it, the surfaces are shared pointers. The
// dirty state is not copied and starts as kInitialDirty, which includes the content bit, so the
// clone prepares its own image on its first draw.
std::shared_ptr<IDisplayObject> CLayer::Clone(bool copy) const {
    auto clone = std::make_shared<CLayer>(m_context);
    if (!copy) {
        return clone;
    }
    clone->CopyPropertiesFrom(*this);
    clone->m_image = m_image;
    clone->m_mask = m_mask;
    clone->m_colourKey = m_colourKey;
    clone->m_pair = m_pair;
    clone->m_clickableThreshold = m_clickableThreshold;
    clone->m_draggable = m_draggable;
    clone->m_dragArea = m_dragArea;
    clone->m_handlers = m_handlers;
    clone->m_enabled = m_enabled;
    // The pointer's relation to the layer goes with it: an edit that splits
    // the pages must not make the new page see the pointer arrive again
    // (a second rollover) or lose a drag in progress.
    clone->m_wasOver = m_wasOver;
    clone->m_dragStartCursor = m_dragStartCursor;
    clone->m_dragStartPosition = m_dragStartPosition;
    return clone;
}

// A non-zero clip width replaces the image width. A 640-wide image with a clip 100 wide reports
// 100.
float CLayer::GetWidth() const {
    const float clip = GetClip().width;
    if (clip != 0) {
        return clip;
    }
    return m_image ? float(m_image->GetWidth()) : 0.0f;
}

float CLayer::GetHeight() const {
    // The clip height counts only when the clip width is non-zero, following GetClip's rule that
    // width 0 means the whole content.
    const float clip = GetClip().width != 0 ? GetClip().height : 0.0f;
    if (clip != 0) {
        return clip;
    }
    return m_image ? float(m_image->GetHeight()) : 0.0f;
}

// The returned pointer points into the table, so replacing that handler with SetEventHandler
// changes what it sees.
const SLayerEventHandler* CLayer::GetEventHandler(int type) const {
    if (!ValidType(type) || !m_handlers[size_t(type)]) {
        return nullptr;
    }
    return &m_handlers[size_t(type)];
}

bool CLayer::IsEventEnabled(int type) const { return ValidType(type) && m_enabled[size_t(type)]; }

void CLayer::SetImage(std::shared_ptr<ISurface> image) {
    // Any old mask is dropped, because SetMask accepts only a mask the size of the current image.
    // The prepared image is dropped with it.
    m_image = std::move(image);
    m_mask.reset();
    m_prepared = SPreparedImage();
    m_preparedValid = false;
    AddDirty(GetLayerMode() == kModeColourKey ? (kDirtyContent | kDirtyColourKey) : kDirtyContent);
}

// The return value is true when the mask is refused, and then nothing changes. A 640×480 32-bit
// image with a 320×240 mask is refused. A null mask is always accepted and clears the mask.
bool CLayer::SetMask(std::shared_ptr<ISurface> mask) {
    if (mask) {
        const bool imageIs32 = m_image && (m_image->GetPixelBits() == ISurface::kPixelBits32Opaque ||
                                           m_image->GetPixelBits() == ISurface::kPixelBits32Alpha);
        if (!imageIs32 || mask->GetPixelBits() != ISurface::kPixelBits8 ||
            mask->GetWidth() != m_image->GetWidth() || mask->GetHeight() != m_image->GetHeight()) {
            return true;
        }
    }
    if (m_mask != mask) {
        m_mask = std::move(mask);
        AddDirty(kDirtyContent);
    }
    return false;
}

void CLayer::SetIntegerPair(std::pair<int, int> pair) {
    if (m_pair != pair) {
        m_pair = pair;
        AddDirty(kDirtyContent);  // the rule coverage moves with the step
    }
}

std::shared_ptr<const ISurface> CLayer::CurrentMask() {
    // A negative first value of the pair means the mask is used as it is, with no rule coverage.
    if (!m_mask || m_pair.first < 0) {
        m_ruleCoverage.reset();
        return m_mask;
    }
    // The coverage buffer is reallocated only when the mask size changes. It is refilled on every
    // call.
    if (!m_ruleCoverage || m_ruleCoverage->GetWidth() != m_mask->GetWidth() ||
        m_ruleCoverage->GetHeight() != m_mask->GetHeight()) {
        m_ruleCoverage = std::make_shared<CSurface>();
        // A non-zero result from Create is treated as failure: the buffer is discarded and the raw
        // mask is drawn instead.
        if (m_ruleCoverage->Create(m_mask->GetWidth(), m_mask->GetHeight(), ISurface::kPixelBits8, 0)) {
            m_ruleCoverage.reset();
            return m_mask;
        }
    }
    BuildRuleMask(*m_ruleCoverage, *m_mask, m_pair.first, m_pair.second);
    return m_ruleCoverage;
}

void CLayer::SetColourKey(uint32_t key) {
    if (m_colourKey != key) {
        m_colourKey = key;
        // Only the colour-key bit is added, not the content bit.
        AddDirty(kDirtyColourKey);
    }
}

void CLayer::SetEventHandler(int type, SLayerEventHandler handler) {
    if (ValidType(type)) {
        m_handlers[size_t(type)] = std::move(handler);
    }
}

void CLayer::SetEventEnabled(int type, bool enabled) {
    if (ValidType(type)) {
        m_enabled[size_t(type)] = enabled;
    }
}

// A handler counts as active only when it is set and its type is enabled. Tick skips the hit test
// when none of its three events is active.
bool CLayer::HasActiveHandler(int type) const { return m_handlers[size_t(type)] && m_enabled[size_t(type)]; }

void CLayer::FireIfActive(int type) {
    if (!HasActiveHandler(type)) {
        return;
    }
    // A copy: the handler may replace or clear itself while it runs.
    const SLayerEventHandler handler = m_handlers[size_t(type)];
    m_context->Fire(type, handler);
}

void CLayer::BeginDrag() {
    const IPointerState* pointer = m_context->GetPointerState();
    if (!m_draggable || !pointer) {
        return;
    }
    // The drag-in handler runs before the start cursor and position are recorded.
    FireIfActive(kEventDragIn);
    m_dragStartCursor = pointer->GetCursor();
    m_dragStartPosition = {GetLeft(), GetTop()};
}

void CLayer::UpdateWorld() {
    CDisplayObject::UpdateWorld();
    // The zero-or-not result of Invert decides validity. A world that cannot be inverted, such as
    // one with scale 0, leaves the layer unhittable until the next update.
    m_inverseValid = !GetWorld().Invert(m_inverseWorld);
}

bool CLayer::HitTest() const {
    const IPointerState* pointer = m_context->GetPointerState();
    if (!pointer || !m_image || !m_inverseValid) {
        return false;
    }
    const TPoint<float> cursor = pointer->GetCursor();
    // The cursor is moved to its pixel's centre, mapped into window space by the base matrix, then
    // into layer space by the cached inverse.
    const TPoint<float> window = m_context->GetBaseMatrix().Apply(cursor.x + 0.5f, cursor.y + 0.5f);
    const TPoint<float> local = m_inverseWorld.Apply(window.x, window.y);
    if (!(local.x >= 0 && local.y >= 0 && local.x < GetWidth() && local.y < GetHeight())) {
        return false;
    }
    const TRect<float> clip = GetClip();
    // The local point is offset by the clip origin to reach an image pixel. With clip left 100 and
    // local x 20.7 the pixel column is 120.
    const float px = std::trunc((clip.width != 0 ? clip.left : 0) + local.x);
    const float py = std::trunc((clip.width != 0 ? clip.top : 0) + local.y);
    if (px < 0 || py < 0 || px >= float(m_image->GetWidth()) || py >= float(m_image->GetHeight())) {
        return false;
    }
    // A threshold of 0 or below counts every pixel inside the bounds, so no pixel is read.
    if (m_clickableThreshold <= 0) {
        return true;
    }
    const int64_t pixel = m_image->GetPixel({int(px), int(py)});
    // A negative pixel value counts as a miss.
    if (pixel < 0) {
        return false;
    }
    // Opaque images count as fully covered; 8-bit images are alpha only.
    int alpha = 255;
    if (m_image->GetPixelBits() == ISurface::kPixelBits32Alpha) {
        // The alpha is the top byte of 0xAARRGGBB. With threshold 128, the pixel 0x80FFFFFF has
        // alpha 128 and hits.
        alpha = int((uint64_t(pixel) >> 24) & 0xFF);
    } else if (m_image->GetPixelBits() == ISurface::kPixelBits8) {
        alpha = int(pixel & 0xFF);
    }
    return alpha >= m_clickableThreshold;
}

void CLayer::Tick(const CMatrix2D& /*world*/, float /*alpha*/, int /*dirtyBits*/) {
    const IPointerState* pointer = m_context->GetPointerState();
    if (!pointer) {
        return;
    }
    if (!m_draggable && !HasActiveHandler(kEventClick) && !HasActiveHandler(kEventRollover) &&
        !HasActiveHandler(kEventRollout)) {
        return;
    }
    const bool over = HitTest();
    // Draggable layers never fire click. Click fires before rollover and rollout, and m_wasOver is
    // updated only at the end.
    if (over && !m_draggable && pointer->IsLeftClicked()) {
        FireIfActive(kEventClick);
    }
    if (over && !m_wasOver) {
        FireIfActive(kEventRollover);
    } else if (!over && m_wasOver) {
        FireIfActive(kEventRollout);
    }
    if (m_draggable) {
        if (IsDragging()) {
            Drag(*pointer);
        } else if (over && pointer->IsLeftDownEdge()) {
            BeginDrag();
        }
    }
    m_wasOver = over;
}

void CLayer::Drag(const IPointerState& pointer) {
    const TPoint<float> cursor = pointer.GetCursor();
    // The new position is the start position plus the cursor's movement. For a start at (50, 40),
    // a start cursor at (200, 100) and a cursor now at (230, 90), the layer moves to (80, 30).
    float left = cursor.x - m_dragStartCursor.x + m_dragStartPosition.x;
    float top = cursor.y - m_dragStartCursor.y + m_dragStartPosition.y;
    // The drag area limits the top-left corner. Left is clamped into left..right and top into
    // top..bottom.
    if (AnyCornerNonZero(m_dragArea)) {
        left = ClampTo(left, m_dragArea.left, m_dragArea.right);
        top = ClampTo(top, m_dragArea.top, m_dragArea.bottom);
    }
    SetLeft(left);
    SetTop(top);
    UpdateWorld();  // later layers of this pass hit-test against the new place
    if (!pointer.IsLeftHeld()) {
        FireIfActive(kEventDragOut);
        m_dragStartCursor = {-1, -1};
    } else {
        FireIfActive(kEventDrag);
    }
}

void CLayer::Prepare(const CMatrix2D& world, int dirtyBits) {
    IGraphicsRenderer& renderer = m_context->GetRenderer();
    const int targetWidth = renderer.GetTarget().GetWidth();
    const int targetHeight = renderer.GetTarget().GetHeight();
    // The prepared image is reused only when the content is unchanged and both the world matrix
    // and the target size match those it was built for.
    if (m_preparedValid && !(dirtyBits & kDirtyContent) && world == m_preparedWorld &&
        targetWidth == m_preparedTargetWidth && targetHeight == m_preparedTargetHeight) {
        return;
    }
    SResampleRequest request;
    request.image = m_image;
    request.mask = CurrentMask();
    const TRect<float> clip = GetClip();
    if (clip.width != 0) {
        request.clip = TRect<int>::FromSize(ToPixel(clip.left), ToPixel(clip.top), ToPixel(clip.width),
                                            ToPixel(clip.height));
    } else {
        // When no clip is set a zero-size rect is passed, matching GetClip's width-0 rule.
        request.clip = TRect<int>::FromSize(0, 0, 0, 0);
    }
    request.world = world.ToAffine();
    request.targetWidth = targetWidth;
    request.targetHeight = targetHeight;
    // The old surface is handed to PrepareImage so its buffer can be refilled in place.
    request.reuse = std::move(m_prepared.surface);  // refilled in place when it fits
    m_prepared = PrepareImage(request);
    m_preparedValid = true;
    m_preparedWorld = world;
    m_preparedTargetWidth = targetWidth;
    m_preparedTargetHeight = targetHeight;
}

void CLayer::Draw(const CMatrix2D& world, float alpha, int dirtyBits) {
    if (!m_image) {
        return;
    }
    IGraphicsRenderer& renderer = m_context->GetRenderer();
    // A renderer with a layer effect draws straight from the source image. The CPU cache is then
    // neither built nor updated.
    if (renderer.HasLayerEffect()) {
        DrawThroughEffect(renderer, world, alpha);
        return;
    }
    Prepare(world, dirtyBits);
    if (m_prepared.empty) {
        return;
    }
    DrawLayerImage(m_context->GetRenderer(), m_prepared, alpha, ELayerMode(GetLayerMode()), m_colourKey);
}

// The renderer transforms, masks and blends the image itself: nothing is
// prepared on the CPU.
void CLayer::DrawThroughEffect(IGraphicsRenderer& renderer, const CMatrix2D& world, float alpha) {
    if (!(alpha > 0)) {  // also NaN
        return;
    }
    SLayerDraw draw;
    draw.image = m_image;
    draw.mask = m_mask;
    // Without a mask this is −1, so no rule step applies.
    draw.vague = m_mask ? m_pair.first : -1;
    draw.step = m_pair.second;
    const TRect<float> clip = GetClip();
    if (clip.width != 0) {
        draw.clip = TRect<int>::FromSize(ToPixel(clip.left), ToPixel(clip.top), ToPixel(clip.width),
                                         ToPixel(clip.height));
    } else {
        draw.clip = TRect<int>::FromSize(0, 0, 0, 0);
    }
    draw.world = world.ToAffine();
    // Alpha is capped at 1 and rounded to 0..255. An alpha of 0.5 gives floor(127.5 + 0.5) = 128.
    draw.alpha = int(std::floor(std::min(double(alpha), 1.0) * 255 + 0.5));
    draw.mode = ELayerMode(GetLayerMode());
    draw.colourKey = m_colourKey;
    draw.negative = GetNegative();
    draw.grayscale = GetGrayscale();
    draw.colourMultiply = GetColourMultiply();
    renderer.DrawLayer(draw);
}

}  // namespace korvane
