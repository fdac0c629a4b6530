// The growing byte buffer of the payload writer: a list of doubling blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

// Bytes appended at the end, kept in blocks that are never moved or copied
// while the buffer grows: the first block has the caller's capacity hint,
// each further one twice the total written so far (at least what the append
// still needs), so a payload of n bytes lives in O(log n) blocks.
class CSerializerBlockList {
public:
    explicit CSerializerBlockList(size_t capacityHint);

    void Append(const void* data, size_t length);
    size_t Size() const { return m_size; }

    // Copies `length` bytes starting at `offset` (which must lie inside the
    // written bytes) to `out`.
    void CopyRange(size_t offset, size_t length, uint8_t* out) const;
    // All written bytes in one vector: the only copy of the payload.
    std::vector<uint8_t> Join() const;

    size_t BlockCount() const { return m_blocks.size(); }
    size_t BlockCapacity(size_t index) const { return m_blocks[index].capacity; }

private:
    struct CBlock {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        size_t used = 0;
    };

    void AddBlock(size_t capacity);

    std::vector<CBlock> m_blocks;
    size_t m_size = 0;
};

}  // namespace korvane
