// Field tables as the payload reader sees them: one table, and the store of many.
#include "save/serializer_field_table.h"

#include <algorithm>
#include <cassert>

namespace korvane {

namespace {

using CEntry = CSerializerFieldTable::CEntry;

// Stable, so the entry stored first stays first among equal keys. Writers
// store tables already in order, so the check usually spares the sort and
// its buffer.
template <class Less>
void SortStable(std::vector<CEntry>& entries, size_t from, Less less) {
    // Only the entries of the table just added, from `from` on, are checked and sorted, so earlier
    // tables keep their order.
    auto begin = entries.begin() + std::ptrdiff_t(from);
    if (!std::is_sorted(begin, entries.end(), less)) std::stable_sort(begin, entries.end(), less);
}

}  // namespace

std::optional<uint32_t> CSerializerFieldTable::Find(uint32_t number) const {
    // lower_bound gives the first entry with this number. The stable sort keeps stored order among
    // equal numbers, so stored {(5, 40), (5, 12)} finds 40.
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

size_t CSerializerFieldTable::NumbersByPosition(std::span<uint32_t> out) const {
    // A short `out` gets a prefix of the numbers; slots of a longer `out` past the table's size
    // are left unchanged.
    const size_t count = std::min(out.size(), m_byPosition.size());
    for (size_t i = 0; i < count; ++i) out[i] = m_byPosition[i].number;
    return count;
}

void CSerializerFieldTables::Reserve(size_t tables, size_t entries) {
    // One more start than tables: the leading 0 plus the end of each table.
    m_starts.reserve(tables + 1);
    m_byNumber.reserve(entries);
    m_byPosition.reserve(entries);
}

size_t CSerializerFieldTables::Add(std::span<const CEntry> entries) {
    const size_t from = m_byNumber.size();
    m_byNumber.insert(m_byNumber.end(), entries.begin(), entries.end());
    m_byPosition.insert(m_byPosition.end(), entries.begin(), entries.end());
    SortStable(m_byNumber, from, [](const CEntry& a, const CEntry& b) { return a.number < b.number; });
    SortStable(m_byPosition, from, [](const CEntry& a, const CEntry& b) { return a.position < b.position; });
    // The new end marks the table's span; an empty `entries` gives a table whose start equals its
    // end. Count() is m_starts.size() - 1, so the new index is Count() - 1.
    m_starts.push_back(m_byNumber.size());
    return Count() - 1;
}

void CSerializerFieldTables::Truncate(size_t count) {
    if (count >= Count()) return;
    // Keeping count + 1 starts leaves the leading 0 and the ends of the kept tables, so back() is
    // where table `count` began. Starts {0, 3, 5, 9} with Truncate(1) become {0, 3}, and both
    // arrays are cut to 3 entries.
    m_starts.resize(count + 1);
    m_byNumber.resize(m_starts.back());
    m_byPosition.resize(m_starts.back());
}

CSerializerFieldTable CSerializerFieldTables::Get(size_t index) const {
    assert(index < Count());
    const size_t from = m_starts[index];
    const size_t count = m_starts[index + 1] - from;
    // The spans point into the store's vectors, so an Add that reallocates them, or a Truncate,
    // invalidates the returned table.
    return CSerializerFieldTable(std::span<const CEntry>(m_byNumber).subspan(from, count),
                                 std::span<const CEntry>(m_byPosition).subspan(from, count));
}

}  // namespace korvane
