// Gesture recognition over the active touch points.
#include "input/multi_touch_base.h"

#include <cstdlib>

namespace korvane {

namespace {

// Client positions from a device are far smaller; the clamp keeps the
// distance arithmetic of the gesture tests away from integer overflow.
constexpr int kMaxCoordinate = 1 << 24;

// ±2^24 keeps any difference of two clamped values within 2^25, far inside int, so std::abs and
// the comparisons cannot overflow.
TPoint<int> Clamped(TPoint<int> p) {
    auto clamp = [](int v) { return v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v; };
    return {clamp(p.x), clamp(p.y)};
}

}  // namespace

std::map<int64_t, TPoint<int>> CMultiTouchBase::GetTouchPoints() const {
    std::map<int64_t, TPoint<int>> points;
    for (const auto& [id, record] : m_touches) points.emplace(id, record.point);
    return points;
}

void CMultiTouchBase::OnTouchDown(int64_t id, TPoint<int> point, uint32_t now) {
    // The limit counts the fingers of the current gesture, not all fingers down. A rejected finger
    // gets no record, so its later moves and lift are ignored.
    if (m_maxTouches >= 0 && m_gestureCount >= m_maxTouches) return;
    point = Clamped(point);
    CTouchRecord record;
    record.point = point;
    record.time = now;
    record.startTime = now;
    m_touches.insert_or_assign(id, std::move(record));
    // The record is kept even during a consumed gesture, so the finger still counts in the empty
    // check of OnTouchUp.
    if (m_consumed) return;
    int active = GetTouchCount();
    if (active == 1) {
        m_gestureCount = 1;
        m_singlePoint = point;
        OnGestureDown(1);
        m_lastDownTime = now;
    } else if (uint32_t(now - m_lastDownTime) < kMultiTouchWindowMs) {
        m_gestureCount = active;
        m_singlePoint = {-1, -1};
        OnGestureDown(active);
        m_lastDownTime = now;
    }
}

void CMultiTouchBase::OnTouchMove(int64_t id, TPoint<int> point, uint32_t now) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    point = Clamped(point);
    CTouchRecord& record = it->second;
    // The replaced position goes into the history, so a finger that never moved has an empty
    // history and cannot flick.
    record.history.push_back(record.point);
    if (record.history.size() > kMaxHistory) record.history.pop_front();
    record.point = point;
    record.time = now;
    if (m_consumed || GetTouchCount() != 1) return;
    m_singlePoint = point;
    OnGestureMove();
}

bool CMultiTouchBase::IsHeldStill(const CTouchRecord& record, uint32_t now) const {
    // Exactly 1000 ms is not yet a hold. Only the last 100 earlier positions are compared, so
    // older wandering is forgotten.
    if (uint32_t(now - record.startTime) <= kHoldTimeMs) return false;
    for (const TPoint<int>& earlier : record.history) {
        if (std::abs(earlier.x - record.point.x) > kHoldTolerance) return false;
        if (std::abs(earlier.y - record.point.y) > kHoldTolerance) return false;
    }
    return true;
}

void CMultiTouchBase::Update(uint32_t now) {
    if (m_consumed || !m_useTouchHold || m_gestureCount != 1 || m_touches.empty()) return;
    // The record with the lowest id is the one tested.
    if (!IsHeldStill(m_touches.begin()->second, now)) return;
    OnTouchHold();
    // Consuming makes the last lift end the gesture without OnGestureUp or a flick.
    m_consumed = true;
    m_gestureCount = 0;
}

bool CMultiTouchBase::TestFlick(const CTouchRecord& record, uint32_t now) {
    if (m_consumed || m_flickSensitivity < 0 || m_gestureCount != 1 || record.history.empty()) return false;
    if (uint32_t(now - record.startTime) > kFlickTimeMs) return false;
    TPoint<int> first = record.history.front();
    if (first.x < 0 || first.y < 0) return false;
    int dx = record.point.x - first.x;
    int dy = record.point.y - first.y;
    // Horizontal wins only when strictly wider than tall; a tie goes to the vertical test. Example
    // with sensitivity 40: from (100, 200) to (160, 210) gives dx 60 and dy 10, a right flick; to
    // (130, 250) gives dy 50, a down flick.
    if (std::abs(dy) < std::abs(dx) && std::abs(dx) > m_flickSensitivity) {
        OnFlick(dx < 1 ? EFlick::Left : EFlick::Right, first);
        return true;
    }
    if (std::abs(dy) > m_flickSensitivity) {
        OnFlick(dy < 1 ? EFlick::Up : EFlick::Down, first);
        return true;
    }
    return false;
}

void CMultiTouchBase::OnTouchUp(int64_t id, TPoint<int>, uint32_t now) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    // Tested before the erase, while the record still exists.
    bool flicked = TestFlick(it->second, now);
    m_touches.erase(it);
    if (!m_touches.empty()) return;
    if (m_consumed) {
        m_consumed = false;
        return;
    }
    if (!flicked) OnGestureUp(m_gestureCount);
    m_gestureCount = 0;
}

void CMultiTouchBase::ReleaseAllTouches(uint32_t now) {
    while (!m_touches.empty()) OnTouchUp(m_touches.begin()->first, {-1, -1}, now);
}

}  // namespace korvane
