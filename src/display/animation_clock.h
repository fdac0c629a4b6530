// The animation clock: the frame time the engine publishes once per frame.
#pragma once

#include <cstdint>

namespace korvane {

// Process-wide millisecond time of the current frame. The engine's frame
// step publishes its `now` here first thing, so everything that animates in
// that frame (tweens, frame animations, text appearance) reads one value
// instead of the OS clock; nothing in the display code reads a real clock.
// Milliseconds wrap at 2^32 like the tick value scripts see. Main thread.
class CAnimationClock {
public:
    // The time published last; 0 before the first frame.
    static uint32_t Now() { return s_now; }
    // Called once per frame (and by the reduced frame) with the frame time.
    static void Publish(uint32_t now) { s_now = now; }

private:
    static inline uint32_t s_now = 0;
};

// Restores the published time when it leaves scope (tests).
class CAnimationClockScope {
public:
    explicit CAnimationClockScope(uint32_t now) : m_saved(CAnimationClock::Now()) {
        CAnimationClock::Publish(now);
    }
    ~CAnimationClockScope() { CAnimationClock::Publish(m_saved); }
    CAnimationClockScope(const CAnimationClockScope&) = delete;
    CAnimationClockScope& operator=(const CAnimationClockScope&) = delete;

private:
    uint32_t m_saved;
};

}  // namespace korvane
