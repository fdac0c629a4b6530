// A CFile over bytes held in memory, for the fuzz targets of readers that
// take an open file (movies). Opening another path fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fs/file.h"

namespace korvane {

// Serves a copy of the bytes it was built with; the read position starts at zero and may be moved
// past the end, where reads return nothing.
class CFuzzMemoryFile final : public CFile {
public:
    CFuzzMemoryFile(const uint8_t* data, size_t size) : m_bytes(reinterpret_cast<const char*>(data), size) {}

    // The flag is ignored and the clone holds no bytes, so every read from it returns 0.
    std::unique_ptr<CFile> Clone(bool) const override { return std::make_unique<CFuzzMemoryFile>(nullptr, 0); }
    // Returns true for every path, which the callers shown treat as failure; the bytes and the
    // position are left as they were.
    bool Open(std::string_view) override { return true; }
    size_t Read(void* buffer, size_t n) override {
        // A position past the end (which Seek allows) gives 0 bytes left instead of an unsigned
        // underflow.
        const size_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const size_t count = n < left ? n : left;
        if (count > 0) std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }
    int Seek(int64_t offset, int origin) override {
        // The base is worked out before the origin is checked; an unknown origin falls to the end
        // as its base but is refused on the next line.
        int64_t base = origin == kSeekSet ? 0 : origin == kSeekCurrent ? int64_t(m_position) : int64_t(m_bytes.size());
        if (origin != kSeekSet && origin != kSeekCurrent && origin != kSeekEnd) return -1;
        const int64_t target = base + offset;
        // Only a negative target is refused, so seeking past the end succeeds: with 10 bytes,
        // Seek(-3, kSeekEnd) lands on 7 and Seek(5, kSeekEnd) on 15.
        if (target < 0) return -1;
        m_position = size_t(target);
        return 0;
    }
    int64_t Tell() override { return int64_t(m_position); }
    int64_t GetSize() override { return int64_t(m_bytes.size()); }
    const std::string& GetPath() const override { return m_path; }

private:
    std::string m_bytes;
    size_t m_position = 0;
    std::string m_path = "fuzz.ogv";
};

}  // namespace korvane
