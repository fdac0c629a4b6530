// A tween set: opening, filling and registering the queue of a tween set.
#include "display/tween_set.h"

#include <algorithm>
#include <utility>

namespace korvane {

// A non-null queue is what marks a set as open, and opening again would drop the tweens already
// queued. Targets left over from an earlier set are cleared here.
bool CTweenSet::Open() {
    if (IsOpen()) return false;
    m_queue = std::make_unique<CTweenQueue>();
    m_targets.clear();
    return true;
}

void CTweenSet::Add(std::unique_ptr<ITween> tween, const std::string& target) {
    if (!IsOpen() || !tween) return;
    m_queue->Add(std::move(tween));
    // A linear search keeps the targets distinct and in first-use order; an empty name counts as a
    // target like any other.
    if (std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end()) m_targets.push_back(target);
}

std::optional<CTweenSet::CClosed> CTweenSet::Close(CTweenTable& table) {
    if (!IsOpen()) return std::nullopt;
    CClosed closed;
    closed.id = table.Register(std::move(m_queue));
    closed.targets = std::move(m_targets);
    m_queue.reset();
    m_targets.clear();
    return closed;
}

}  // namespace korvane
