// CUISlider: set-up from the parameters, the drag and the drawing.
#include "display/slider_layer.h"

#include <cmath>
#include <limits>

namespace korvane {

namespace {

// A value computed in double, kept inside 32 bits.
int32_t ClampToInt32(double value) {
    // NaN maps to 0, and values at or past either int32 limit saturate to that limit; anything
    // else is truncated toward zero by the conversion.
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace

CUISlider::CUISlider(std::shared_ptr<CDisplayContext> context, FLoadImage loadImage)
    : m_context(std::move(context)),
      m_loadImage(std::move(loadImage)),
      m_background(std::make_shared<CLayer>(m_context)),
      m_handle(std::make_shared<CLayer>(m_context)) {}

bool CUISlider::Init(const SSliderParams& params) {
    // Cleared first, so a failed call, even a second Init on a working slider, leaves it neither
    // ticking nor drawing. The bare returns below report failure as true.
    m_ready = false;
    if (params.hasWidth) {
        m_orientation = kHorizontal;
    } else if (params.hasHeight) {
        m_orientation = kVertical;
    } else {
        return true;
    }
    if (!params.x || !params.y || !params.backgroundPath || !params.controllerPath || !params.varMin ||
        !params.varMax || !params.varNow || !params.onSlide || !m_loadImage) {
        return true;
    }
    m_minimum = *params.varMin;
    // Computed in 64 bits because the int32 difference can overflow: varMax 2147483647 and varMin
    // −2147483648 give 4294967295.
    m_range = int64_t(*params.varMax) - int64_t(*params.varMin);
    m_onSlide = params.onSlide;
    // The background is positioned before the handle loads, so a handle that fails to load leaves
    // a placed background but m_ready false.
    std::shared_ptr<ISurface> background = m_loadImage(*params.backgroundPath);
    if (!background) return true;
    m_background->SetLeft(*params.x);
    m_background->SetTop(*params.y);
    m_background->SetImage(std::move(background));
    std::shared_ptr<ISurface> handle = m_loadImage(*params.controllerPath);
    if (!handle) return true;
    m_handle->SetImage(std::move(handle));
    if (m_orientation == kHorizontal) {
        // The handle's travel, for example a 200-pixel background and a 20-pixel handle give 180.
        // It is zero or negative when the handle is as long as the track or longer.
        m_track = m_background->GetWidth() - m_handle->GetWidth();
        // OffsetOf reads m_minimum, m_range and m_track, so it must come after they are set.
        m_handle->SetLeft(*params.x + OffsetOf(*params.varNow));
        m_handle->SetTop(*params.y);
    } else {
        m_track = m_background->GetHeight() - m_handle->GetHeight();
        m_handle->SetLeft(*params.x);
        m_handle->SetTop(*params.y + OffsetOf(*params.varNow));
    }
    m_ready = true;
    return false;
}

float CUISlider::OffsetOf(int32_t value) const {
    // Not clamped: a value outside the range puts the handle off the track.
    if (m_range == 0 || m_track <= 0) return 0;
    // For example, minimum 0, range 100, track 180 and value 50 give 50 × 180 ÷ 100 = 90 pixels.
    return float(double(int64_t(value) - m_minimum) * double(m_track) / double(m_range));
}

std::shared_ptr<IDisplayObject> CUISlider::Clone(bool copy) const {
    // With copy false the clone is only constructed, never initialised, so it stays not ready.
    auto clone = std::make_shared<CUISlider>(m_context, m_loadImage);
    if (copy) {
        clone->CopyPropertiesFrom(*this);
        clone->m_orientation = m_orientation;
        // The layers are cloned rather than shared, so moving the clone's handle leaves the
        // original's in place. m_dragging and m_last are not copied, so a clone starts with no
        // drag.
        clone->m_background = std::dynamic_pointer_cast<CLayer>(m_background->Clone(true));
        clone->m_handle = std::dynamic_pointer_cast<CLayer>(m_handle->Clone(true));
        clone->m_track = m_track;
        clone->m_minimum = m_minimum;
        clone->m_range = m_range;
        clone->m_onSlide = m_onSlide;
        clone->m_ready = m_ready;
    }
    return clone;
}

int CUISlider::GetDirty() const {
    // The inner layers' dirty bits are merged in, so a handle move alone makes the stage's
    // NeedsFrame draw a frame.
    return CDisplayObject::GetDirty() | m_background->GetDirty() | m_handle->GetDirty();
}

void CUISlider::ClearDirty() {
    CDisplayObject::ClearDirty();
    m_background->ClearDirty();
    m_handle->ClearDirty();
}

void CUISlider::Tick(const CMatrix2D& world, float /*alpha*/, int /*dirtyBits*/) {
    const IPointerState* pointer = m_context->GetPointerState();
    if (!m_ready || !pointer) return;
    // Releasing the left button ends any drag.
    if (!pointer->IsLeftHeld()) {
        m_dragging = 0;
        return;
    }
    CMatrix2D inverse;
    // A world matrix that Invert rejects stops the tick.
    if (world.Invert(inverse)) return;
    const TPoint<float> cursor = pointer->GetCursor();
    // The pointer's pixel centre goes through the context's base matrix, then through the inverse
    // world matrix into the slider's local space.
    const TPoint<float> window = m_context->GetBaseMatrix().Apply(cursor.x + 0.5f, cursor.y + 0.5f);
    TPoint<float> local = inverse.Apply(window.x, window.y);
    const bool horizontal = m_orientation == kHorizontal;
    // The shift centres the handle on the pointer: with a 20-pixel handle, a pointer at 110 gives
    // 100.
    if (horizontal) {
        local.x -= m_handle->GetWidth() / 2;
    } else {
        local.y -= m_handle->GetHeight() / 2;
    }
    const CLayer& track = *m_background;
    // A drag starts only on the frame the button goes down inside the track rectangle, tested with
    // the shifted point. That frame moves nothing.
    if (m_dragging == 0) {
        if (pointer->IsLeftDownEdge() && track.GetLeft() <= local.x && local.x <= track.GetRight() &&
            track.GetTop() <= local.y && local.y <= track.GetBottom()) {
            m_dragging = 1;
        }
        return;
    }
    const float p = horizontal ? local.x : local.y;
    // An unchanged position skips the move and the callback.
    if (p == m_last) return;
    m_last = p;
    const float start = horizontal ? track.GetLeft() : track.GetTop();
    const float end = horizontal ? track.GetRight() - m_handle->GetWidth() + 1
                                 : track.GetBottom() - m_handle->GetHeight() + 1;
    float position = p;
    // A point outside [start, start + track) snaps to start when below it and to end otherwise:
    // with start 0, p = −5 gives 0.
    if (!(start <= p && p < start + m_track)) position = p < start ? start : end;
    if (m_track <= 0) position = start;
    if (horizontal) {
        m_handle->SetLeft(position);
    } else {
        m_handle->SetTop(position);
    }
    int32_t value = m_minimum;
    // Derived from the snapped position, for example minimum 0, range 100, track 180, position 90
    // give trunc(50.0) = 50.
    if (m_track > 0) value = ClampToInt32(double(m_minimum) + std::trunc(double(position - start) * double(m_range) / double(m_track)));
    if (m_onSlide) m_onSlide(value);
}

void CUISlider::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    // The background is drawn first, so the handle lies over it.
    if (!m_ready) return;
    m_background->Render(world, alpha);
    m_handle->Render(world, alpha);
}

}  // namespace korvane
