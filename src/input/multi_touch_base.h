// Touch points and the gestures made of them: taps, two and three fingers, hold and flick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "base/rect.h"

namespace korvane {

// Touch positions are window client pixels; times are milliseconds of the
// frame clock. Touch identifiers are the platform's finger ids.
//
// A gesture starts with the first finger; a finger that comes down within
// 500 ms of the previous one turns it into a two- (or three-) finger touch,
// a later one does not. A single finger held still (10 pixels) for more than
// a second is a touch hold (when switched on); a single finger lifted within
// 500 ms after moving more than the flick sensitivity is a flick. The gesture
// handlers are empty here; CKorvaneTouch turns them into key codes.
class CMultiTouchBase {
public:
    static constexpr int kDefaultFlickSensitivity = 40;  // pixels
    static constexpr uint32_t kMultiTouchWindowMs = 500;   // between finger downs
    static constexpr uint32_t kHoldTimeMs = 1000;
    static constexpr int kHoldTolerance = 10;              // pixels, each axis
    static constexpr uint32_t kFlickTimeMs = 500;
    static constexpr size_t kMaxHistory = 100;             // earlier positions kept

    enum class EFlick : uint8_t { Up, Right, Down, Left };

    struct CTouchRecord {
        TPoint<int> point;
        uint32_t time = 0;       // of the latest position
        uint32_t startTime = 0;
        std::deque<TPoint<int>> history;  // earlier positions, oldest first
    };

    CMultiTouchBase() = default;
    virtual ~CMultiTouchBase() = default;
    CMultiTouchBase(const CMultiTouchBase&) = delete;
    CMultiTouchBase& operator=(const CMultiTouchBase&) = delete;

    // The per-frame touch-hold check.
    virtual void Update(uint32_t now);
    // (−1, −1) unless exactly one finger makes the gesture.
    virtual TPoint<int> GetSingleTouchPoint() const { return m_singlePoint; }
    virtual int GetTouchCount() const { return int(m_touches.size()); }
    virtual std::map<int64_t, TPoint<int>> GetTouchPoints() const;
    // Negative: no limit; 0 ignores every touch.
    virtual void SetMaxTouches(int count) { m_maxTouches = count; }
    virtual void SetUseTouchHold(bool on) { m_useTouchHold = on; }
    // Negative: no flicks.
    virtual void SetFlickSensitivity(int pixels) { m_flickSensitivity = pixels; }
    virtual void OnTouchDown(int64_t id, TPoint<int> point, uint32_t now);
    virtual void OnTouchMove(int64_t id, TPoint<int> point, uint32_t now);
    // A touch-up at (−1, −1) for every active point.
    virtual void ReleaseAllTouches(uint32_t now);
    virtual void OnTouchUp(int64_t id, TPoint<int> point, uint32_t now);

    int GetGestureTouchCount() const { return m_gestureCount; }
    bool IsGestureConsumed() const { return m_consumed; }
    bool GetUseTouchHold() const { return m_useTouchHold; }

protected:
    virtual void OnGestureDown(int /*count*/) {}
    virtual void OnTouchHold() {}
    virtual void OnGestureMove() {}
    virtual void OnGestureUp(int /*count*/) {}
    // `first` is the oldest recorded position of the flicking finger.
    virtual void OnFlick(EFlick /*direction*/, TPoint<int> /*first*/) {}

private:
    bool IsHeldStill(const CTouchRecord& record, uint32_t now) const;
    // Tests a lifting finger for a flick and runs the handler; true if so.
    bool TestFlick(const CTouchRecord& record, uint32_t now);

    std::map<int64_t, CTouchRecord> m_touches;
    TPoint<int> m_singlePoint{-1, -1};
    int m_gestureCount = 0;
    uint32_t m_lastDownTime = 0;
    bool m_consumed = false;
    int m_maxTouches = -1;
    bool m_useTouchHold = false;
    int m_flickSensitivity = kDefaultFlickSensitivity;
};

}  // namespace korvane
