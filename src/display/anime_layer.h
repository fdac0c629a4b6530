// CAnimationLayer: frames on a millisecond timeline, with an end marker that loops.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "display/display_object.h"

namespace korvane {

// A frame-by-frame animation. The timeline maps a start time (ms from the
// animation's start) to a frame, or to null for the end marker: when the
// clock passes the marker the animation starts over while loops remain
// (−1: endless, 0: no further loop, n: n more), else it stays on the last
// frame before the marker. Without a marker the last frame stays. The
// clock starts at the first update after Reset (the animation clock's
// frame time). It enters the layer tree wrapped in a CKorvaneLayer.
class CAnimationLayer final : public CDisplayObject {
public:
    using CTimeline = std::map<uint32_t, std::shared_ptr<IDisplayObject>>;

    // The timeline becomes {0: frame}; the clock stops; loops endless.
    void Reset(std::shared_ptr<IDisplayObject> frame);
    // Sets (or replaces) the entry at `time`; null is the end marker.
    // Time 0 is the first frame's and is ignored.
    void SetFrame(std::shared_ptr<IDisplayObject> frame, uint32_t time);
    // Whether an entry follows the current one and is a frame.
    bool HasNextFrame() const;
    void SetLoop(int32_t count) { m_loop = count; }
    int32_t GetLoop() const { return m_loop; }
    const CTimeline& GetFrames() const { return m_timeline; }
    // Advances the current frame to the animation clock.
    void UpdateFrame() const;
    uint32_t GetCurrentKey() const { return m_current; }
    uint32_t GetStartTime() const { return m_start; }
    // The frame shown now; null without one.
    std::shared_ptr<IDisplayObject> GetCurrentFrame() const;

    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    // The frame at time 0 gives the size (0 without one).
    float GetWidth() const override;
    float GetHeight() const override;
    // Advances the timeline first (unless a content change is pending
    // already), so every check for a frame to draw moves it on.
    int GetDirty() const override;
    void ClearDirty() override;

protected:
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

private:
    const IDisplayObject* FirstFrame() const;

    CTimeline m_timeline;
    // The clock state moves whenever anyone looks (GetDirty is const).
    mutable uint32_t m_start = 0;  // clock ms; 0: not started
    mutable uint32_t m_current = 0;
    mutable int32_t m_loop = -1;
    mutable bool m_advanced = false;  // a frame change waits to be drawn
};

}  // namespace korvane
