// Tweens: one numeric property animated from a start to an end value.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace korvane {

// Everything the tween table (and a tween queue) can advance. Main thread.
class ITween {
public:
    virtual ~ITween() = default;
    // Steps to the frame time `now` (milliseconds, wrapping at 2^32); true
    // when the tween has finished and may be destroyed.
    virtual bool Advance(uint32_t now) = 0;
    // Marks the tween finished without touching its target and without
    // running its completion.
    virtual void Stop() = 0;
    // Sets the final value, marks the tween finished and runs its completion
    // (once; a finished tween ignores this).
    virtual void Finish() = 0;
};

// A tween of a float property (layers, text) or an int one (volumes, the
// transition step). From and to are kept as double for both; the int tween
// hands its setter every value truncated toward zero.
//
// Timing: the first Advance fixes start = now + delay; until start has
// passed the property is held at `from`. A repeat (loop or yoyo) due late
// by less than one duration starts that much in the past, so the rhythm of
// an endless loop survives slow frames; later than that it starts now.
template <class T>
class TTween final : public ITween {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>, "TTween<float> or TTween<int>");

public:
    using CSetter = std::function<void(T)>;
    using CCompletion = std::function<void()>;
    // Loop and yoyo count meaning "for ever".
    static constexpr int kForever = -1;

    // A linear tween from `from` to `to` over `duration` milliseconds that
    // writes through `setter` (which must be callable; it owns whatever
    // keeps its target alive).
    TTween(CSetter setter, double from, double to, int duration);

    bool Advance(uint32_t now) override;
    void Stop() override { m_finished = true; }
    void Finish() override;

    // Curve number (easing.h): 0 linear, 1..30, anything else linear.
    void SetEase(int ease) { m_ease = ease; }
    // Back overshoot and elastic amplitude; 0 = the curve's default.
    void SetOvershoot(double overshoot) { m_overshoot = overshoot; }
    // Elastic period in milliseconds; 0 = the curve's default.
    void SetPeriod(double period) { m_period = period; }
    // Milliseconds before the first run; takes effect at the first Advance.
    void SetDelay(int delay) { m_delay = delay; }
    // Extra runs after the first; kForever repeats without end.
    void SetLoopCount(int count) { m_loopCount = count; }
    // Reversals (to → from, from → to, ...); kForever without end. Used only
    // while the loop count is 0.
    void SetYoyoCount(int count) { m_yoyoCount = count; }
    // Milliseconds inserted before each repetition.
    void SetLoopDelay(int delay) { m_loopDelay = delay; }
    // Run once when the tween ends by itself or by Finish (not by Stop).
    void SetCompletion(CCompletion completion) { m_completion = std::move(completion); }

    int GetEase() const { return m_ease; }
    double GetOvershoot() const { return m_overshoot; }
    double GetPeriod() const { return m_period; }
    // The current run's start and end values (swapped by every reversal).
    double GetFrom() const { return m_from; }
    double GetTo() const { return m_to; }
    int GetDuration() const { return m_duration; }
    int GetDelay() const { return m_delay; }
    // 0 until the first Advance.
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetEndTime() const { return m_endTime; }
    int GetLoopCount() const { return m_loopCount; }
    int GetYoyoCount() const { return m_yoyoCount; }
    int GetLoopDelay() const { return m_loopDelay; }
    // 0 on the way out, 1 on the way back; toggles at every reversal.
    uint8_t GetYoyoPhase() const { return m_yoyoPhase; }
    bool IsFinished() const { return m_finished != 0; }

private:
    void SetValue(double value);
    void Complete();
    // Starts the next run of a loop or yoyo at frame time `now`.
    void Repeat(uint32_t now);

    int m_ease = 0;
    double m_overshoot = 0.0;
    double m_period = 0.0;
    double m_from;
    double m_to;
    int m_duration;
    int m_delay = 0;
    uint32_t m_startTime = 0;
    uint32_t m_endTime = 0;
    int m_loopCount = 0;
    int m_yoyoCount = 0;
    int m_loopDelay = 0;
    uint8_t m_yoyoPhase = 0;
    CSetter m_setter;
    CCompletion m_completion;
    uint8_t m_finished = 0;
};

extern template class TTween<float>;
extern template class TTween<int>;

// The int a TTween<int> hands its setter: truncated toward zero, NaN as 0,
// values beyond the int range held at its ends (a cast would be undefined).
int TruncateTweenValue(double value);

}  // namespace korvane
