// One object's field table as the payload reader sees it.
#include "save/serializer_field_table.h"

#include <algorithm>

namespace korvane {

CSerializerFieldTable::CSerializerFieldTable(const std::vector<CEntry>& entries)
    : m_byNumber(entries), m_byPosition(entries) {
    std::stable_sort(m_byNumber.begin(), m_byNumber.end(),
                     [](const CEntry& a, const CEntry& b) { return a.number < b.number; });
    std::stable_sort(m_byPosition.begin(), m_byPosition.end(),
                     [](const CEntry& a, const CEntry& b) { return a.position < b.position; });
}

std::optional<uint32_t> CSerializerFieldTable::Find(uint32_t number) const {
    auto it = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), number,
                               [](const CEntry& entry, uint32_t n) { return entry.number < n; });
    if (it == m_byNumber.end() || it->number != number) return std::nullopt;
    return it->position;
}

std::vector<uint32_t> CSerializerFieldTable::NumbersByPosition() const {
    std::vector<uint32_t> numbers;
    numbers.reserve(m_byPosition.size());
    for (const CEntry& entry : m_byPosition) numbers.push_back(entry.number);
    return numbers;
}

}  // namespace korvane
