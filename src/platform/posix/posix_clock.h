// Wall-clock frame time on POSIX: a steady clock in milliseconds.
//
// Supports: NowMs from the monotonic clock since construction (wraps at
// 2^32); SleepMs through the OS scheduler.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace korvane {

class CPosixClock final : public IClock {
public:
    uint32_t NowMs() const override;
    void SleepMs(uint32_t ms) override;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace korvane
