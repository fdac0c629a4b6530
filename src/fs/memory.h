// CMemory: a view on a shared byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

// A range of a byte buffer that several views may share; the buffer lives
// while any view of it does. Like std::span, a const view still gives
// writable bytes: constness belongs to the view, not to the buffer.
class CMemory {
public:
    using CBuffer = std::vector<uint8_t>;

    CMemory() = default;
    // The whole of `buffer`.
    explicit CMemory(std::shared_ptr<CBuffer> buffer)
        : m_buffer(std::move(buffer)), m_length(m_buffer ? m_buffer->size() : 0) {}
    // Bytes [offset, offset + length) of `buffer`, cut at its end so a view
    // never reaches past the buffer whatever the caller asked for.
    CMemory(std::shared_ptr<CBuffer> buffer, size_t offset, size_t length) : m_buffer(std::move(buffer)) {
        size_t size = m_buffer ? m_buffer->size() : 0;
        m_offset = offset < size ? offset : size;
        size_t left = size - m_offset;
        m_length = length < left ? length : left;
    }
    // A new buffer holding a copy of `size` bytes at `data`.
    static CMemory CopyOf(const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        return CMemory(std::make_shared<CBuffer>(bytes, bytes + size));
    }

    // Null for an empty view.
    uint8_t* GetData() const { return m_length ? m_buffer->data() + m_offset : nullptr; }
    size_t GetSize() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    const std::shared_ptr<CBuffer>& GetBuffer() const { return m_buffer; }
    size_t GetOffset() const { return m_offset; }
    // A view of part of this one, sharing the buffer; cut at this view's end.
    CMemory Slice(size_t offset, size_t length) const {
        size_t start = offset < m_length ? offset : m_length;
        size_t left = m_length - start;
        return CMemory(m_buffer, m_offset + start, length < left ? length : left);
    }

private:
    std::shared_ptr<CBuffer> m_buffer;
    size_t m_offset = 0;
    size_t m_length = 0;
};

}  // namespace korvane
