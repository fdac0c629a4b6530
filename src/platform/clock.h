// Frame time; the engine never reads the operating system clock directly.
#pragma once

#include <cstdint>

namespace korvane {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since start; wraps at 2^32 like the tick value scripts see.
    virtual uint32_t NowMs() const = 0;
    // Waits until `ms` have passed (headless: returns at once).
    virtual void SleepMs(uint32_t ms) = 0;
    // Called by the frame loop once per frame: a simulated clock moves on by
    // one frame; a real clock has nothing to do.
    virtual void AdvanceFrame() {}
};

}  // namespace korvane
