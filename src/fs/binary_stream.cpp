// CBinaryStream: a byte stream written into growing blocks or read from one buffer.
#include "fs/binary_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane {

CBinaryStream::CBinaryStream(size_t minBlockSize) : m_minBlockSize(minBlockSize) {}

// The doubling saturates instead of wrapping. With the default minimum, a first write of 10 bytes
// gets 1024 bytes. Once those 1024 are full, writing 5000 more gets 5000 bytes, which beats 2048,
// so the rest always fits one block.
void CBinaryStream::AddBlock(size_t stillToWrite) {
    size_t doubled = m_totalWritten > std::numeric_limits<size_t>::max() / 2
                         ? std::numeric_limits<size_t>::max()
                         : m_totalWritten * 2;
    size_t size = std::max({doubled, stillToWrite, m_minBlockSize});
    // The bytes are left uninitialised, which does not matter because GetBuffer copies only the
    // written part.
    m_blocks.push_back(SBlock{std::make_unique_for_overwrite<uint8_t[]>(size), size});
    m_freeInLastBlock = size;
}

void CBinaryStream::Write(const void* data, size_t n) {
    if (!data) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        if (m_freeInLastBlock == 0) AddBlock(n);
        SBlock& last = m_blocks.back();
        size_t count = std::min(n, m_freeInLastBlock);
        // The free tail of the last block starts at size minus free, so each block fills from its
        // start in order.
        std::memcpy(last.data.get() + (last.size - m_freeInLastBlock), bytes, count);
        bytes += count;
        n -= count;
        m_freeInLastBlock -= count;
        m_totalWritten += count;
    }
}

CMemory CBinaryStream::GetBuffer() const {
    if (m_totalWritten == 0) return CMemory();
    auto joined = std::make_shared<CMemory::CBuffer>(m_totalWritten);
    size_t offset = 0;
    for (const SBlock& block : m_blocks) {
        // Every block except the last is full, so only the last one is cut at the total written.
        size_t count = std::min(block.size, m_totalWritten - offset);
        std::memcpy(joined->data() + offset, block.data.get(), count);
        offset += count;
    }
    return CMemory(std::move(joined));
}

void CBinaryStream::Attach(CMemory buffer) {
    m_blocks.clear();
    m_totalWritten = 0;
    m_freeInLastBlock = 0;
    m_attached = std::move(buffer);
    m_readPosition = 0;
}

bool CBinaryStream::Read(void* out, size_t n) {
    // The check is written as a subtraction so that position plus n cannot overflow. The read
    // position never passes the buffer's size.
    if (n > m_attached.GetSize() - m_readPosition) return true;
    if (n > 0) std::memcpy(out, m_attached.GetData() + m_readPosition, n);
    m_readPosition += n;
    return false;
}

size_t CBinaryStream::GetCapacity() const {
    size_t capacity = 0;
    for (const SBlock& block : m_blocks) capacity += block.size;
    return capacity;
}

}  // namespace korvane
