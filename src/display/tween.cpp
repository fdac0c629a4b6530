// Tweens: stepping one property through delay, runs, loops and reversals.
#include "display/tween.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "display/easing.h"

namespace korvane {

int TruncateTweenValue(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    if (value <= kMin) return std::numeric_limits<int>::min();
    if (value >= kMax) return std::numeric_limits<int>::max();
    return static_cast<int>(value);  // truncates toward zero
}

template <class T>
TTween<T>::TTween(CSetter setter, double from, double to, int duration)
    : m_from(from), m_to(to), m_duration(duration), m_setter(std::move(setter)) {
    assert(m_setter && "a tween needs a setter");
}

template <class T>
void TTween<T>::SetValue(double value) {
    if constexpr (std::is_same_v<T, int>) {
        m_setter(TruncateTweenValue(value));
    } else {
        m_setter(static_cast<float>(value));
    }
}

template <class T>
void TTween<T>::Complete() {
    m_finished = 1;
    // Moved out first: the completion may start tweens, stop others or drop
    // the last owner of what this tween's setter holds.
    if (CCompletion completion = std::move(m_completion)) completion();
}

template <class T>
void TTween<T>::Repeat(uint32_t now) {
    // Unsigned 32-bit milliseconds, as the frame clock gives them.
    uint32_t late = now - m_endTime;
    uint32_t carry = (m_duration > 0 && late < static_cast<uint32_t>(m_duration)) ? late : 0;
    m_startTime = now + static_cast<uint32_t>(m_loopDelay) - carry;
    m_endTime = m_startTime + static_cast<uint32_t>(m_duration);
    if (m_loopCount != 0) {
        if (m_loopCount != kForever) --m_loopCount;
        return;
    }
    if (m_yoyoCount != kForever) --m_yoyoCount;
    std::swap(m_from, m_to);
    m_yoyoPhase ^= 1;
}

template <class T>
bool TTween<T>::Advance(uint32_t now) {
    if (m_finished) return true;
    if (m_startTime == 0) {
        m_startTime = now + static_cast<uint32_t>(m_delay);
        m_endTime = m_startTime + static_cast<uint32_t>(m_duration);
    }
    if (m_startTime >= now) {
        SetValue(m_from);
        return false;
    }
    if (now >= m_endTime) {
        if (m_loopCount == 0 && m_yoyoCount == 0) {
            SetValue(m_to);
            Complete();
            return true;
        }
        Repeat(now);
        if (m_startTime >= now) {
            SetValue(m_from);
            return false;
        }
    }
    double t = static_cast<double>(now - m_startTime);
    SetValue(Ease(m_ease, t, m_from, m_to - m_from, static_cast<double>(m_duration), m_overshoot, m_period));
    return false;
}

template <class T>
void TTween<T>::Finish() {
    if (m_finished) return;
    // An odd number of reversals still to come ends on the start value.
    bool endsOnFrom = m_yoyoCount > 0 && m_yoyoCount % 2 == 1;
    SetValue(endsOnFrom ? m_from : m_to);
    Complete();
}

template class TTween<float>;
template class TTween<int>;

}  // namespace korvane
