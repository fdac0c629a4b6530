// The ids of the tweens started on one layer (or message layer).
#pragma once

#include <vector>

#include "display/tween_table.h"

namespace korvane {

// Ids in the order they were added. Ids the table no longer knows belong
// to finished tweens and are skipped by the table. Main thread.
class CTweenIdList {
public:
    // Adds `id` once; 0 (no tween) is ignored.
    void Add(int id);
    // Stops every listed tween (targets stay where they are), then forgets
    // the ids.
    void StopAll(CTweenTable& table);
    // Finishes every listed tween (end values, completions), then forgets the
    // ids.
    void FinishAll(CTweenTable& table);
    // Drops the ids of tweens that have left the table, so a layer tweened
    // often does not keep a growing list.
    void ForgetFinished(const CTweenTable& table);

    const std::vector<int>& Ids() const { return m_ids; }
    bool IsEmpty() const { return m_ids.empty(); }

private:
    std::vector<int> m_ids;
};

}  // namespace korvane
