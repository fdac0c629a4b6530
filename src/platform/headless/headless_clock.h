// Simulated frame time for headless runs: exactly 1000/60 ms per frame.
//
// Supports: NowMs from the frame count; SleepMs returns at once.
#pragma once

#include "platform/clock.h"

namespace korvane {

class CHeadlessClock final : public IClock {
public:
    uint32_t NowMs() const override { return uint32_t(m_frames * 1000 / 60); }
    void SleepMs(uint32_t) override {}
    void AdvanceFrame() override { ++m_frames; }

private:
    uint64_t m_frames = 0;
};

}  // namespace korvane
