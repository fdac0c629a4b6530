// CAnimationLayer: the timeline walk, cloning and drawing.
#include "display/anime_layer.h"

#include "display/animation_clock.h"

namespace korvane {

// m_advanced makes the next GetDirty report a content change. m_start 0 lets the clock start at
// the next update.
void CAnimationLayer::Reset(std::shared_ptr<IDisplayObject> frame) {
    m_timeline.clear();
    m_timeline.emplace(0u, std::move(frame));
    m_advanced = true;
    m_start = 0;
    m_current = 0;
    m_loop = -1;
}

void CAnimationLayer::SetFrame(std::shared_ptr<IDisplayObject> frame, uint32_t time) {
    // Ignoring time 0 keeps Reset's first frame from being replaced or turned into the end marker.
    if (time == 0) return;
    m_timeline[time] = std::move(frame);
}

bool CAnimationLayer::HasNextFrame() const {
    auto it = m_timeline.find(m_current);
    if (it == m_timeline.end()) return false;
    ++it;
    return it != m_timeline.end() && it->second != nullptr;
}

void CAnimationLayer::UpdateFrame() const {
    const uint32_t now = CAnimationClock::Now();
    // A frame time of 0 leaves m_start at 0, so the start is taken again at the next update.
    if (m_start == 0) m_start = now;
    for (;;) {
        auto it = m_timeline.find(m_current);
        if (it == m_timeline.end()) return;
        // Unsigned subtraction keeps elapsed correct across the 2^32 wrap of the clock.
        const uint32_t elapsed = now - m_start;
        for (++it; it != m_timeline.end(); ++it) {
            // Keys are sorted, so the walk stops at the first entry still in the future.
            if (it->first > elapsed) return;
            if (it->second) {
                m_current = it->first;
                m_advanced = true;
                // The walk goes on past this frame, so one call can skip several frames whose
                // times have passed.
                continue;
            }
            // With no loops left, the current frame stays the last one before the marker.
            if (m_loop == 0) return;
            // Every whole loop the pause covered at once (one loop at a
            // time would take as many steps as the pause has marker lengths).
            uint32_t loops = elapsed / it->first;
            if (m_loop > 0 && uint32_t(m_loop) < loops) loops = uint32_t(m_loop);
            if (m_loop > 0) m_loop -= int32_t(loops);
            m_advanced = true;
            m_start += loops * it->first;
            m_current = 0;
            // The break returns to the outer loop, which walks again from key 0 with the new
            // start.
            break;
        }
        // Running off the end without a marker leaves the last frame shown.
        if (it == m_timeline.end()) return;
    }
}

std::shared_ptr<IDisplayObject> CAnimationLayer::GetCurrentFrame() const {
    auto it = m_timeline.find(m_current);
    return it == m_timeline.end() ? nullptr : it->second;
}

const IDisplayObject* CAnimationLayer::FirstFrame() const {
    auto it = m_timeline.find(0);
    return it == m_timeline.end() ? nullptr : it->second.get();
}

std::shared_ptr<IDisplayObject> CAnimationLayer::Clone(bool copy) const {
    // Without `copy`, the clone has an empty timeline and default clock state.
    auto clone = std::make_shared<CAnimationLayer>();
    if (copy) {
        clone->CopyPropertiesFrom(*this);
        clone->m_timeline = m_timeline;  // the frames are shared
        clone->m_start = m_start;
        clone->m_current = m_current;
        clone->m_loop = m_loop;
    }
    return clone;
}

float CAnimationLayer::GetWidth() const {
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetWidth() : 0;
}

float CAnimationLayer::GetHeight() const {
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetHeight() : 0;
}

int CAnimationLayer::GetDirty() const {
    if (!m_advanced) UpdateFrame();
    int dirty = CDisplayObject::GetDirty() | (m_advanced ? kDirtyContent : 0);
    // The current frame's own dirty bits are added, so a change inside it is reported too.
    if (auto frame = GetCurrentFrame()) dirty |= frame->GetDirty();
    return dirty;
}

void CAnimationLayer::ClearDirty() {
    CDisplayObject::ClearDirty();
    m_advanced = false;
    // The frame drawn last keeps its picture; its own bits are spent too.
    if (auto frame = GetCurrentFrame()) frame->ClearDirty();
}

// The non-drawing pass advances the timeline as well.
void CAnimationLayer::Tick(const CMatrix2D& /*world*/, float /*alpha*/, int /*dirtyBits*/) { UpdateFrame(); }

void CAnimationLayer::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    UpdateFrame();
    if (auto frame = GetCurrentFrame()) frame->Render(world, alpha);
}

}  // namespace korvane
