// Per-frame key states, key queues and the pointer mapping shared by every input object.
#include "input/input_base.h"

namespace korvane {

namespace {

// Set by the first constructed object only; later objects do not replace it.
CInputBase* g_instance = nullptr;

// A queue holds a few states per press; taps faster than the frames drain
// them would grow it without end, so requests beyond this many are dropped.
constexpr size_t kMaxQueuedStates = 64;

// These are the two codes SetWheelNotch writes.
bool IsWheelCode(int code) { return code == 136 || code == 137; }

}  // namespace

CInputBase::CInputBase() {
    if (!g_instance) g_instance = this;
}

CInputBase::~CInputBase() {
    // Only the registered object clears the registration.
    if (g_instance == this) g_instance = nullptr;
}

CInputBase* CInputBase::Instance() { return g_instance; }

// Example with delay 500 and pressTime 1000: now 1400 gives 400 held, so Held; now 1600 gives 600,
// so Repeating. With pressTime 4294967000 and now 200 the unsigned difference is 496.
void CInputBase::Advance(EKeyState& state, uint32_t& pressTime, bool down, uint32_t now, int repeatDelay) {
    if (down) {
        if (state == EKeyState::Up || state == EKeyState::Released) {
            state = EKeyState::Pressed;
            pressTime = now;
        } else {
            // Elapsed time survives the 32-bit wrap of the clock.
            int64_t held = int64_t(uint32_t(now - pressTime));
            // The comparison is strict, so a key held exactly the delay is still Held.
            state = held > repeatDelay ? EKeyState::Repeating : EKeyState::Held;
        }
    } else {
        bool wasDown = state == EKeyState::Pressed || state == EKeyState::Held || state == EKeyState::Repeating;
        // Released lasts one frame; the next up frame turns it into Up.
        state = wasDown ? EKeyState::Released : EKeyState::Up;
    }
}

void CInputBase::Update(uint32_t now) {
    // Each code takes at most one queued state per frame, so a queued click (Pressed, Released,
    // Up) spans three frames.
    for (int code = 0; code < kCodes; ++code) {
        auto& queue = m_queues[size_t(code)];
        if (queue.empty()) continue;
        m_states[size_t(code)] = queue.front();
        queue.pop_front();
    }
    for (int code = 0; code < kCodes; ++code) {
        size_t i = size_t(code);
        // Wheel codes keep their notch until a query consumes it; forced keys and keys with queued
        // states left are not polled, so the device cannot overwrite them.
        if (IsWheelCode(code) || m_forced[i] || !m_queues[i].empty()) continue;
        bool down = false;
        if (!PollKey(code, down)) continue;
        Advance(m_states[i], m_pressTimes[i], down, now, m_repeatDelay);
    }
}

bool CInputBase::PollKey(int, bool&) { return false; }

// The queues survive, so the next Update may set states from them again.
void CInputBase::Reset() {
    m_states.fill(EKeyState::Up);
    m_pressTimes.fill(0);
    m_forced.fill(0);
}

bool CInputBase::IsPush(int code) {
    if (!IsKeyboardCode(code)) return false;
    EKeyState s = m_states[size_t(code)];
    return s == EKeyState::Pressed || s == EKeyState::Repeating;
}

bool CInputBase::IsDown(int code) {
    if (!IsKeyboardCode(code)) return false;
    EKeyState s = m_states[size_t(code)];
    return s == EKeyState::Pressed || s == EKeyState::Held || s == EKeyState::Repeating;
}

bool CInputBase::IsDownEdge(int code) {
    return IsKeyboardCode(code) && m_states[size_t(code)] == EKeyState::Pressed;
}

bool CInputBase::IsUpEdge(int code) {
    return IsKeyboardCode(code) && m_states[size_t(code)] == EKeyState::Released;
}

bool CInputBase::IsMouseIn(const TRect<float>& rect) {
    TPoint<float> p = GetMousePoint();
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

bool CInputBase::IsMouseInClient() {
    TPoint<int> p = GetMouseClientPoint();
    TPoint<int> size = GetClientSize();
    return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

TPoint<float> CInputBase::GetMousePoint() { return m_mousePoint; }

TPoint<int> CInputBase::GetMouseClientPoint() { return m_mouseClientPoint; }

void CInputBase::SetMouseClientPoint(TPoint<int> point) {
    m_mouseClientPoint = point;
    // Example: offset 100 and scale 0.5 map client x 300 to (300 − 100) × 0.5 = 100.
    m_mousePoint.x = (float(point.x) - m_mouseOffsetX) * m_mouseScale;
    m_mousePoint.y = (float(point.y) - m_mouseOffsetY) * m_mouseScale;
}

void CInputBase::SetWheelNotch(bool forward) {
    // Update skips wheel codes, so this Pressed is not advanced to Held by the next frame.
    m_states[forward ? 136 : 137] = EKeyState::Pressed;
}

EKeyState CInputBase::GetKeyState(int code) const {
    return IsKeyboardCode(code) ? m_states[size_t(code)] : EKeyState::Up;
}

bool CInputBase::HasQueuedStates(int code) const {
    return IsKeyboardCode(code) && !m_queues[size_t(code)].empty();
}

EKeyState CInputBase::PruneQueue(int code) {
    auto& queue = m_queues[size_t(code)];
    // The last state is taken before erasing. Example: queue [Pressed, Held] returns Held and
    // leaves [Pressed].
    EKeyState last = queue.empty() ? m_states[size_t(code)] : queue.back();
    std::erase_if(queue, [](EKeyState s) { return s == EKeyState::Up || s == EKeyState::Held; });
    return last;
}

// A press queues Pressed, Held and forces the key (no polling, so no key
// repeat) unless it is already queued as down.
void CInputBase::QueueKeyState(int code, bool down) {
    if (!IsKeyboardCode(code)) return;
    auto& queue = m_queues[size_t(code)];
    EKeyState last = PruneQueue(code);
    // The limit is checked after pruning, against the two entries about to be added.
    if (queue.size() + 2 > kMaxQueuedStates) return;
    if (down) {
        // A press while the last queued state is still down is a duplicate and is ignored.
        if (last == EKeyState::Pressed || last == EKeyState::Held) return;
        queue.push_back(EKeyState::Pressed);
        queue.push_back(EKeyState::Held);
        // While forced, the key is not polled, so the device's up state cannot release a queued
        // press; only a queued release clears the flag.
        m_forced[size_t(code)] = 1;
    } else {
        // A release while already up is ignored.
        if (last == EKeyState::Released || last == EKeyState::Up) return;
        queue.push_back(EKeyState::Released);
        queue.push_back(EKeyState::Up);
        m_forced[size_t(code)] = 0;
    }
}

void CInputBase::QueueKeyClick(int code) {
    if (!IsKeyboardCode(code)) return;
    auto& queue = m_queues[size_t(code)];
    PruneQueue(code);
    // A click leaves the forced flag as it is; it needs room for three entries.
    if (queue.size() + 3 > kMaxQueuedStates) return;
    queue.push_back(EKeyState::Pressed);
    queue.push_back(EKeyState::Released);
    queue.push_back(EKeyState::Up);
}

void CInputBase::ClearKey(int code) {
    if (!IsKeyboardCode(code)) return;
    auto& queue = m_queues[size_t(code)];
    queue.clear();
    // Queuing Up makes the next Update set the state to Up. Once that entry is taken, the cleared
    // flag lets polling resume.
    queue.push_back(EKeyState::Up);
    m_forced[size_t(code)] = 0;
}

}  // namespace korvane
