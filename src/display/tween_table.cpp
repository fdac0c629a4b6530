// The tween table: registration, lookup and the per-frame advance.
#include "display/tween_table.h"

#include <cassert>
#include <limits>
#include <utility>

namespace korvane {

CTweenTable& CTweenTable::Global() {
    static CTweenTable table;
    return table;
}

int CTweenTable::Register(std::unique_ptr<ITween> tween) {
    if (!tween) return 0;
    // 2^31 registrations would take years of frames; wrapping to 1 keeps the
    // id positive instead of overflowing.
    m_lastId = m_lastId == std::numeric_limits<int>::max() ? 1 : m_lastId + 1;
    (m_advancing ? m_staging : m_live)[m_lastId] = std::move(tween);
    return m_lastId;
}

ITween* CTweenTable::Find(int id) const {
    if (auto it = m_live.find(id); it != m_live.end()) return it->second.get();
    if (auto it = m_staging.find(id); it != m_staging.end()) return it->second.get();
    return nullptr;
}

void CTweenTable::Stop(int id) {
    if (ITween* tween = Find(id)) tween->Stop();
}

void CTweenTable::Finish(int id) {
    if (ITween* tween = Find(id)) tween->Finish();
}

void CTweenTable::AdvanceAll(uint32_t now) {
    assert(!m_advancing && "AdvanceAll called from a tween's completion");
    m_advancing = true;
    // Completions may register (into staging), stop or finish tweens, but
    // nothing erases from the live map except this loop.
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it->second->Advance(now)) {
            // Destroyed after leaving the map: the last owner of a target
            // may die with the setter and reach back into the table.
            std::unique_ptr<ITween> finished = std::move(it->second);
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    m_advancing = false;
    for (auto& [id, tween] : m_staging) m_live.emplace(id, std::move(tween));
    m_staging.clear();
}

void CTweenTable::Clear() {
    assert(!m_advancing && "Clear called from a tween's completion");
    // Moved out first: a tween's destructor (its setter's captures) may
    // reach back into the table.
    auto live = std::move(m_live);
    auto staging = std::move(m_staging);
    m_live.clear();
    m_staging.clear();
}

}  // namespace korvane
