// A tween queue: advancing, stopping and finishing its tweens in order.
#include "display/tween_queue.h"

#include <utility>

namespace korvane {

void CTweenQueue::Add(std::unique_ptr<ITween> tween) {
    if (tween) m_tweens.push_back(std::move(tween));
}

bool CTweenQueue::Advance(uint32_t now) {
    while (!m_tweens.empty()) {
        ITween* front = m_tweens.front().get();
        if (!front->Advance(now)) return false;
        // A completion that stopped or finished this queue has emptied it.
        if (!m_tweens.empty() && m_tweens.front().get() == front) m_tweens.pop_front();
    }
    return true;
}

void CTweenQueue::Stop() {
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> tween = std::move(m_tweens.front());
        m_tweens.pop_front();
        tween->Stop();
    }
}

void CTweenQueue::Finish() {
    // Each tween leaves the queue before its completion runs, so a completion
    // that reaches this queue again sees only the tweens still waiting.
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> tween = std::move(m_tweens.front());
        m_tweens.pop_front();
        tween->Finish();
    }
}

}  // namespace korvane
