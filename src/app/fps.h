// CFps: paces frames to 60 per second and decides which frames render.
#pragma once

#include <cstdint>

namespace korvane {

class IClock;

class CFps {
public:
    // Late frames may skip their render to catch up, but never more than
    // this many in a row, nor for longer than kMaxRenderGapMs of game time:
    // a game whose frames always overrun still shows a moving picture.
    static constexpr int kMaxSkippedRenders = 3;
    static constexpr uint32_t kMaxRenderGapMs = 100;

    explicit CFps(IClock& clock, int framesPerSecond = 60);

    // Waits until the next frame is due; false when this frame skips its
    // render (the update still runs). A frame late by less than an interval
    // stays on the schedule and skips its render to catch up; a frame late
    // by more moves the schedule to now and renders, so lateness is never
    // carried as debt. While no-wait is set, frames run back to back and
    // render at most once per interval of clock time.
    bool Tick();
    // Set while the game skips: frames run without waiting.
    void SetNoWait(bool noWait) { m_noWait = noWait; }
    bool IsNoWait() const { return m_noWait; }
    // A simulated clock (headless runs): no frame waits and every frame
    // renders, so a run is the same frame for frame.
    void SetSimulated(bool simulated) { m_simulated = simulated; }
    bool IsSkipRender() const { return m_skipRender; }
    // The clock reading of the last Tick (after its wait).
    uint32_t GetCurrentTime() const { return m_now; }
    float GetCarry() const { return m_carry; }

private:
    // Records this frame's decision; returns `render`.
    bool Decide(bool render);
    // Whether a frame that could skip its render must render anyway.
    bool RenderIsOverdue() const;

    IClock& m_clock;
    int m_framesPerSecond;
    float m_interval;  // ms per frame
    uint32_t m_now = 0;
    uint32_t m_mark = 0;  // 0: no frame paced yet
    float m_carry = 0.0f;
    bool m_skipRender = false;
    bool m_noWait = false;
    bool m_simulated = false;
    bool m_hasRendered = false;
    uint32_t m_lastRender = 0;  // clock reading of the last rendering frame
    int m_skippedInARow = 0;
};

}  // namespace korvane
