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

bool CFps::Tick() {
    uint32_t now = m_clock.NowMs();
    m_now = now;
    if (m_noWait) {
        m_mark = 0;
        m_skipRender = false;
        return true;
    }
    if (m_mark == 0) {
        m_mark = now;
        m_skipRender = false;
        return true;
    }
    uint32_t elapsed = now - m_mark;  // wraps with the clock
    if (elapsed >= kStallMs) {
        m_carry = 0.0f;
        m_skipRender = false;
        m_noWait = false;
        m_mark = now;
        m_interval = 1000.0f / float(m_framesPerSecond);
        return true;
    }
    float due = m_interval + m_carry;
    float remaining = due - float(elapsed);
    if (remaining < 0.0f) {
        m_carry = due;
        m_skipRender = true;
        return false;
    }
    m_skipRender = false;
    if (remaining < 1.0f) {
        m_mark = now;
        m_carry = remaining;
        return true;
    }
    m_clock.SleepMs(uint32_t(std::floor(remaining)));
    uint32_t after = m_clock.NowMs();
    m_carry = remaining - float(after - now);
    m_mark = after;
    m_now = after;
    return true;
}

}  // namespace korvane
