// CFps: the frame pacer.
#include "app/fps.h"

#include <cmath>

#include "platform/clock.h"

namespace korvane {

namespace {
constexpr uint32_t kStallMs = 1000;  // a stall this long restarts the pace
}  // namespace

CFps::CFps(IClock& clock, int framesPerSecond)
    : m_clock(clock),
      m_framesPerSecond(framesPerSecond <= 0 ? 60 : framesPerSecond),
      m_interval(1000.0f / float(m_framesPerSecond)) {}

bool CFps::Decide(bool render) {
    m_skipRender = !render;
    if (render) {
        m_hasRendered = true;
        m_lastRender = m_now;
        m_skippedInARow = 0;
    } else {
        ++m_skippedInARow;
    }
    return render;
}

bool CFps::RenderIsOverdue() const {
    // Unsigned difference: the clock wraps at 2^32.
    return !m_hasRendered || m_skippedInARow >= kMaxSkippedRenders || m_now - m_lastRender >= kMaxRenderGapMs;
}

bool CFps::Tick() {
    uint32_t now = m_clock.NowMs();
    m_now = now;
    if (m_simulated) {
        m_mark = 0;
        return Decide(true);
    }
    if (m_noWait) {
        // Skipping: updates run back to back; showing more than one picture
        // per display refresh would only slow them down.
        m_mark = 0;
        return Decide(!m_hasRendered || float(now - m_lastRender) >= std::floor(m_interval));
    }
    if (m_mark == 0) {
        m_mark = now;
        return Decide(true);
    }
    uint32_t elapsed = now - m_mark;  // wraps with the clock
    if (elapsed >= kStallMs) {
        m_carry = 0.0f;
        m_noWait = false;
        m_mark = now;
        m_interval = 1000.0f / float(m_framesPerSecond);
        return Decide(true);
    }
    float due = m_interval + m_carry;
    float remaining = due - float(elapsed);
    if (remaining < 0.0f) {
        if (-remaining > m_interval) {
            // More than a frame behind: skipping one render cannot catch up,
            // so the schedule starts again from now.
            m_mark = now;
            m_carry = 0.0f;
            return Decide(true);
        }
        // Less than a frame behind: the schedule stays and this render is
        // skipped, unless renders have been skipped for too long.
        m_carry = due;
        return Decide(RenderIsOverdue());
    }
    if (remaining < 1.0f) {
        m_mark = now;
        m_carry = remaining;
        return Decide(true);
    }
    m_clock.SleepMs(uint32_t(std::floor(remaining)));
    uint32_t after = m_clock.NowMs();
    m_carry = remaining - float(after - now);
    m_mark = after;
    m_now = after;
    return Decide(true);
}

}  // namespace korvane
