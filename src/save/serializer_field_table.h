// Field tables as the payload reader sees them: one table, and the store of many.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// The (field number, position) pairs of one object, kept sorted two ways so
// a field lookup is a binary search and the position order is ready for
// readers that identify fields by their order (pack indexes of other tools).
// A view into a CSerializerFieldTables store, valid until the store changes.
class CSerializerFieldTable {
public:
    struct CEntry {
        uint32_t number = 0;
        uint32_t position = 0;
    };

    CSerializerFieldTable() = default;
    CSerializerFieldTable(std::span<const CEntry> byNumber, std::span<const CEntry> byPosition)
        : m_byNumber(byNumber), m_byPosition(byPosition) {}

    // Position of `number`; when the table holds the number more than once,
    // the entry stored first wins.
    std::optional<uint32_t> Find(uint32_t number) const;
    // Field numbers ordered by position (stored order among equal positions).
    std::vector<uint32_t> NumbersByPosition() const;
    // The first out.size() of those numbers, without allocating; returns how
    // many were copied.
    size_t NumbersByPosition(std::span<uint32_t> out) const;
    size_t Size() const { return m_byNumber.size(); }

private:
    std::span<const CEntry> m_byNumber;
    std::span<const CEntry> m_byPosition;
};

// Every table of a payload in two flat arrays, so reading a payload of many
// small objects allocates per payload, not per object.
class CSerializerFieldTables {
public:
    CSerializerFieldTables() : m_starts{0} {}

    void Reserve(size_t tables, size_t entries);
    // Appends a table of `entries` (stored order); returns its index.
    size_t Add(std::span<const CSerializerFieldTable::CEntry> entries);
    // Drops the tables from index `count` on (the inline layout keeps one
    // table per open object, a stack).
    void Truncate(size_t count);
    size_t Count() const { return m_starts.size() - 1; }
    CSerializerFieldTable Get(size_t index) const;

private:
    std::vector<CSerializerFieldTable::CEntry> m_byNumber;
    std::vector<CSerializerFieldTable::CEntry> m_byPosition;
    std::vector<size_t> m_starts;  // table i spans [m_starts[i], m_starts[i + 1])
};

}  // namespace korvane
