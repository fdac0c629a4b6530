// The ids of a layer's tweens: adding, stopping and finishing them together.
#include "display/tween_id_list.h"

#include <algorithm>
#include <utility>

namespace korvane {

void CTweenIdList::Add(int id) {
    if (id == 0 || std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) return;
    m_ids.push_back(id);
}

void CTweenIdList::StopAll(CTweenTable& table) {
    std::vector<int> ids = std::move(m_ids);
    m_ids.clear();
    for (int id : ids) table.Stop(id);
}

void CTweenIdList::FinishAll(CTweenTable& table) {
    // Taken out first: a completion may start a new tween on this layer,
    // whose id must survive the forgetting.
    std::vector<int> ids = std::move(m_ids);
    m_ids.clear();
    for (int id : ids) table.Finish(id);
}

void CTweenIdList::ForgetFinished(const CTweenTable& table) {
    std::erase_if(m_ids, [&table](int id) { return !table.Contains(id); });
}

}  // namespace korvane
