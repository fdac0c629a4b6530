// The private state of CSerializer's writer and reader (not for callers).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "save/serializer.h"
#include "save/serializer_block_list.h"
#include "save/serializer_field_table.h"

namespace korvane {

struct CSerializer::CWriterState {
    // A field as written: its number, where its value starts among the
    // values, and how many inline tables had been opened before it (an
    // inline table is inserted in front of the values at the end, which
    // moves every later position by its size).
    struct CEntry {
        uint32_t number = 0;
        uint32_t bodyOffset = 0;
        uint32_t headersBefore = 0;
    };
    // An object being written; `header` indexes `headers` (inline only).
    struct CFrame {
        uint32_t start = 0;
        size_t header = 0;
        std::vector<CEntry> entries;
    };
    // A closed save-file table, keyed by where its object's values begin.
    struct CTable {
        uint32_t key = 0;
        std::vector<CEntry> entries;
    };
    // An inline object's E and table, inserted in front of its values.
    struct CHeader {
        uint32_t bodyOffset = 0;
        bool root = false;
        std::vector<CEntry> entries;
        uint32_t endOffset = 0;
        uint32_t endHeaders = 0;
    };

    explicit CWriterState(size_t capacityHint) : body(capacityHint) {}

    // Both return false when the payload would pass 4 GiB.
    bool AppendTableSection();
    bool JoinInline(std::vector<uint8_t>& out) const;

    CSerializerBlockList body;  // the values, without any table
    std::vector<CFrame> frames;
    std::vector<CTable> closed;
    std::vector<CHeader> headers;
    bool finished = false;
};

struct CSerializer::CReaderState {
    // An object being read. Positions are absolute payload offsets; `limit`
    // is where its values end (inline) or where all values end (save-file,
    // raw), and no read inside the object passes it.
    struct CFrame {
        size_t tableIndex = 0;            // into `tables` (save-file, inline)
        uint64_t limit = 0;
        uint64_t furthest = 0;            // end of the furthest value read
    };

    std::span<const uint8_t> payload;
    uint64_t pos = 0;
    uint64_t workLeft = 0;
    // Save-file: every table, in stored order. Inline: the table of each
    // open object, parsed on opening and dropped on closing.
    CSerializerFieldTables tables;
    std::vector<std::pair<uint32_t, uint32_t>> keyIndex;   // (key, table index), sorted
    std::vector<CFrame> frames;
    std::vector<CSerializerFieldTable::CEntry> scratch;   // one table as stored, reused
};

}  // namespace korvane
