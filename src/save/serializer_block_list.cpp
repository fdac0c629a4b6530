// The growing byte buffer of the payload writer: a list of doubling blocks.
#include "save/serializer_block_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace korvane {

// A zero hint creates no block; the first Append then adds one of max(0 * 2, length) = length
// bytes.
CSerializerBlockList::CSerializerBlockList(size_t capacityHint) {
    if (capacityHint > 0) AddBlock(capacityHint);
}

void CSerializerBlockList::AddBlock(size_t capacity) {
    CBlock block;
    // The bytes are left uninitialized; only the first `used` bytes of each block are ever read
    // back.
    block.data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    block.capacity = capacity;
    m_blocks.push_back(std::move(block));
}

void CSerializerBlockList::Append(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
            // A new block is added only once the last one is full. After 100 bytes, a 30-byte
            // append gets a 200-byte block and a 500-byte append a 500-byte one, so one append
            // touches at most two blocks.
            AddBlock(std::max(m_size * 2, length));
        }
        CBlock& block = m_blocks.back();
        size_t part = std::min(length, block.capacity - block.used);
        std::memcpy(block.data.get() + block.used, bytes, part);
        block.used += part;
        m_size += part;
        bytes += part;
        length -= part;
    }
}

void CSerializerBlockList::CopyRange(size_t offset, size_t length, uint8_t* out) const {
    assert(offset + length <= m_size && "CopyRange past the written bytes");
    for (const CBlock& block : m_blocks) {
        if (length == 0) break;
        // Blocks wholly before `offset` are skipped, and `offset` becomes relative to the next
        // block.
        if (offset >= block.used) {
            offset -= block.used;
            continue;
        }
        size_t part = std::min(length, block.used - offset);
        std::memcpy(out, block.data.get() + offset, part);
        out += part;
        length -= part;
        // Later blocks are copied from their start.
        offset = 0;
    }
}

std::vector<uint8_t> CSerializerBlockList::Join() const {
    std::vector<uint8_t> bytes(m_size);
    if (m_size > 0) CopyRange(0, m_size, bytes.data());
    return bytes;
}

}  // namespace korvane
