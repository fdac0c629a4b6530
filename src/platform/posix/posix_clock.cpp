// Wall-clock frame time on POSIX.
#include "platform/posix/posix_clock.h"

#include <thread>

namespace korvane {

// Milliseconds since construction, cut to 32 bits, so the value wraps to 0 after about 49.7 days.
uint32_t CPosixClock::NowMs() const {
    auto elapsed = std::chrono::steady_clock::now() - m_start;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// sleep_for blocks for at least `ms`; the scheduler may make it longer.
void CPosixClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace korvane
