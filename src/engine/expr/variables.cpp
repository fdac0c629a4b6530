// CVariables: lookup, writes and the erase rules of arrays and records.
#include "engine/expr/variables.h"

namespace korvane {

// Keeps script variables in one hash map looked up by string_view, with no string built for the
// lookup. Reads go through Find and give 0 or empty text for a missing name. Writes create the
// entry on first use. Erase clears everything, drops one exact name, or drops a dotted group
// through EraseIf.
CVariant* CVariables::Find(std::string_view name) {
    auto found = m_map.find(name);
    return found == m_map.end() ? nullptr : &found->second;
}

int32_t CVariables::GetInt(std::string_view name) {
    const CVariant* variable = Find(name);
    return variable ? variable->GetInt() : 0;
}

std::string CVariables::GetString(std::string_view name) {
    const CVariant* variable = Find(name);
    return variable ? variable->GetString() : std::string();
}

void CVariables::SetInt(std::string_view name, int32_t number) {
    auto found = m_map.find(name);
    if (found == m_map.end()) found = m_map.try_emplace(std::string(name)).first;
    found->second.SetInt(number);
}

void CVariables::SetString(std::string_view name, std::string_view text) {
    auto found = m_map.find(name);
    if (found == m_map.end()) found = m_map.try_emplace(std::string(name)).first;
    found->second.SetString(std::string(text));
}

void CVariables::Erase(std::string_view name) {
    if (name.empty()) {
        m_map.clear();
        return;
    }
    auto found = m_map.find(name);
    if (found != m_map.end()) {
        m_map.erase(found);
        return;
    }
    // With no exact match, erasing "s.arr" removes "s.arr.0" and "s.arr.size" but keeps "s.array",
    // because the byte after the prefix must be '.'.
    EraseIf([name](const std::string& candidate) {
        return candidate.size() > name.size() && candidate.compare(0, name.size(), name) == 0 &&
               candidate[name.size()] == '.';
    });
}

void CVariables::EraseIf(const std::function<bool(const std::string&)>& remove) {
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (remove(it->first)) {
            // erase returns the next iterator, so the loop goes on without using the removed node.
            it = m_map.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace korvane
