// One object's field table as the payload reader sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// The (field number, position) pairs of one object, kept sorted two ways so
// a field lookup is a binary search and the position order is ready for
// readers that identify fields by their order (pack indexes of other tools).
class CSerializerFieldTable {
public:
    struct CEntry {
        uint32_t number = 0;
        uint32_t position = 0;
    };

    CSerializerFieldTable() = default;
    explicit CSerializerFieldTable(const std::vector<CEntry>& entries);

    // Position of `number`; when the table holds the number more than once,
    // the entry stored first wins.
    std::optional<uint32_t> Find(uint32_t number) const;
    // Field numbers ordered by position (stored order among equal positions).
    std::vector<uint32_t> NumbersByPosition() const;
    size_t Size() const { return m_byNumber.size(); }

private:
    std::vector<CEntry> m_byNumber;
    std::vector<CEntry> m_byPosition;
};

}  // namespace korvane
