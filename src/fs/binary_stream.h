// CBinaryStream: a byte stream written into growing blocks or read from one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/memory.h"

namespace korvane {

// Two modes in one object: Write appends to a list of blocks that never
// move once written (growing copies nothing); Read takes bytes from the one
// attached buffer.
class CBinaryStream {
public:
    static constexpr size_t kDefaultMinBlockSize = 1024;

    explicit CBinaryStream(size_t minBlockSize = kDefaultMinBlockSize);

    // Appends `n` bytes. When the last block is full, the next block holds
    // the largest of: twice the total written so far, the bytes still to
    // write, and the minimum block size.
    void Write(const void* data, size_t n);
    // Every written byte joined into one new buffer; an empty view when
    // nothing was written.
    CMemory GetBuffer() const;
    // Drops any written data and reads from `buffer` (which keeps its owner
    // alive) from position 0.
    void Attach(CMemory buffer);
    // Copies `n` bytes and advances only when at least `n` remain; otherwise
    // copies nothing and keeps the position, so callers that pre-fill their
    // targets with defaults keep them. Returns true on failure.
    bool Read(void* out, size_t n);

    size_t GetTotalWritten() const { return m_totalWritten; }
    size_t GetReadPosition() const { return m_readPosition; }
    size_t GetBlockCount() const { return m_blocks.size(); }
    // Bytes allocated by all blocks together.
    size_t GetCapacity() const;

private:
    struct SBlock {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
    };
    void AddBlock(size_t stillToWrite);

    std::vector<SBlock> m_blocks;
    CMemory m_attached;
    size_t m_minBlockSize;
    size_t m_readPosition = 0;
    size_t m_totalWritten = 0;
    size_t m_freeInLastBlock = 0;
};

}  // namespace korvane
