// CPU pixel buffer.
#include "gfx/surface.h"

#include <atomic>
#include <cstring>
#include <new>

namespace korvane {

// Stamps come from one counter shared by all surfaces; relaxed order is enough because only
// uniqueness is needed, not ordering with other memory.
uint64_t CSurface::NextStamp() {
    // Surfaces are written on the loader thread too.
    static std::atomic<uint64_t> counter{0};
    // fetch_add returns the old value, so the first stamp is 1 and no stamp is ever 0.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool CSurface::Create(int width, int height, int pixelBits, int tag) {
    // The stamp changes even when creation fails, since the old pixels are gone either way.
    m_stamp = NextStamp();
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
    m_pixelBits = pixelBits;
    m_tag = tag;
    const bool validKind = pixelBits >= kPixelBits8 && pixelBits <= kPixelBits32Alpha;
    if (!validKind || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        return true;
    }
    m_width = width;
    m_height = height;
    // With a zero side the size is 0, so no buffer is allocated and Create still returns false
    // (success).
    const int64_t size = GetByteSize();
    if (size > 0) {
        // nothrow new turns an allocation failure into a null pointer, which is then reported as
        // failure with a zero size.
        m_pixels.reset(new (std::nothrow) uint8_t[size_t(size)]);
        if (!m_pixels) {
            m_width = 0;
            m_height = 0;
            return true;
        }
        std::memset(m_pixels.get(), 0, size_t(size));
    }
    return false;
}

uint8_t* CSurface::Row(int y) const {
    if (!m_pixels || y < 0 || y >= m_height) {
        return nullptr;
    }
    return m_pixels.get() + size_t(y) * size_t(GetPitch());
}

uint8_t* CSurface::GetRow(int y) {
    // Any writable row access counts as a change, even when y is outside and the result is null.
    m_stamp = NextStamp();
    return Row(y);
}

const uint8_t* CSurface::GetRow(int y) const { return Row(y); }

int64_t CSurface::GetPixel(TPoint<int> at) const {
    // GetPixel is const, so this is the const GetRow and the stamp stays as it is.
    const uint8_t* row = GetRow(at.y);
    if (!row || at.x < 0 || at.x >= m_width) {
        return -1;
    }
    if (m_pixelBits == kPixelBits8) {
        return row[at.x];
    }
    const uint8_t* p = row + size_t(at.x) * 4;
    // Built byte by byte, so the result is the same on any host: bytes 0x10, 0x20, 0x30, 0x40 give
    // 0x40302010.
    return int64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void CSurface::Fill(uint32_t value) {
    m_stamp = NextStamp();
    if (!m_pixels) {
        return;
    }
    const size_t count = size_t(m_width) * size_t(m_height);
    if (m_pixelBits == kPixelBits8) {
        std::memset(m_pixels.get(), int(value & 0xFF), count);
        return;
    }
    // Split low byte first, so 0xAARRGGBB lands as B, G, R, A in memory whatever the host's byte
    // order.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    uint8_t* p = m_pixels.get();
    for (size_t i = 0; i < count; ++i, p += 4) {
        std::memcpy(p, bytes, 4);
    }
}

void CSurface::Clear() {
    m_stamp = NextStamp();
    if (m_pixels) {
        std::memset(m_pixels.get(), 0, size_t(GetByteSize()));
    }
}

}  // namespace korvane
