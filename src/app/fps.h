// CFps: paces frames to 60 per second and decides which frames render.
#pragma once

#include <cstdint>

namespace korvane {

class IClock;

class CFps {
public:
    explicit CFps(IClock& clock, int framesPerSecond = 60);

    // Waits until the next frame is due; false when the frame is late and
    // skips rendering (the update still runs). Lateness accumulates until
    // the game catches up or a second has passed, which restarts the pace.
    bool Tick();
    // Set while the game skips: frames run without waiting.
    void SetNoWait(bool noWait) { m_noWait = noWait; }
    bool IsNoWait() const { return m_noWait; }
    bool IsSkipRender() const { return m_skipRender; }
    // The clock reading of the last Tick (after its wait).
    uint32_t GetCurrentTime() const { return m_now; }
    float GetCarry() const { return m_carry; }

private:
    IClock& m_clock;
    int m_framesPerSecond;
    float m_interval;  // ms per frame
    uint32_t m_now = 0;
    uint32_t m_mark = 0;  // 0: no frame paced yet
    float m_carry = 0.0f;
    bool m_skipRender = false;
    bool m_noWait = false;
};

}  // namespace korvane
