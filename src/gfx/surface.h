// Pixel buffers: the surface interface and its CPU implementation.
#pragma once

#include <cstdint>
#include <memory>

#include "base/rect.h"

namespace korvane {

// 32-bit pixels are B, G, R, A bytes in memory (a little-endian 0xAARRGGBB
// word); rows are top-down without padding.
class ISurface {
public:
    enum PIXEL_BITS : int {
        kPixelBits8 = 0,        // masks and rule images
        kPixelBits32Opaque = 1, // alpha ignored when drawing
        kPixelBits32Alpha = 2,
    };

    virtual ~ISurface() = default;
    // Frees the old pixels and allocates new ones; returns true on failure
    // (invalid kind, negative or too large size), leaving no pixels.
    virtual bool Create(int width, int height, int pixelBits, int tag) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetPixelBits() const = 0;
    // Bit 0 asks a GPU renderer for a render target; image loaders pass 0.
    virtual int GetTag() const = 0;
    virtual int GetTextureWidth() const = 0;
    virtual int GetTextureHeight() const = 0;
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;
    virtual int64_t GetByteSize() const = 0;
    virtual void Lock() = 0;
    // Null when there are no pixels, the kind is invalid or y is outside.
    virtual uint8_t* GetRow(int y) = 0;
    virtual const uint8_t* GetRow(int y) const = 0;
    // The 32-bit value (or the byte); -1 when the pixel is unavailable.
    virtual int64_t GetPixel(TPoint<int> at) const = 0;
    virtual void Fill(uint32_t value) = 0;
    virtual void Clear() = 0;
    // Repeats the last column and row into the texture padding, if any.
    virtual void ExtendEdges() = 0;
};

class CSurface : public ISurface {
public:
    // Largest side accepted by Create: keeps width × height × 4 far below
    // the int64 range and refuses absurd sizes read from files.
    static constexpr int kMaxSide = 16384;

    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    bool Create(int width, int height, int pixelBits, int tag) override;
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetPixelBits() const override { return m_pixelBits; }
    int GetTag() const override { return m_tag; }
    int GetTextureWidth() const override { return m_width; }
    int GetTextureHeight() const override { return m_height; }
    int GetBytesPerPixel() const override { return m_pixelBits == kPixelBits8 ? 1 : 4; }
    int GetPitch() const override { return GetBytesPerPixel() * m_width; }
    int64_t GetByteSize() const override { return int64_t(GetPitch()) * m_height; }
    void Lock() override {}
    uint8_t* GetRow(int y) override;
    const uint8_t* GetRow(int y) const override;
    int64_t GetPixel(TPoint<int> at) const override;
    void Fill(uint32_t value) override;
    void Clear() override;
    // CPU surfaces have no padding: texture size equals size.
    void ExtendEdges() override {}
    // Changes whenever the pixels may have changed (Create, Fill, Clear,
    // writable row access); unique across all surfaces of the process, so
    // an equal stamp means the same pixels. Never 0.
    uint64_t GetContentStamp() const { return m_stamp; }

private:
    std::unique_ptr<uint8_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_pixelBits = kPixelBits32Alpha;
    int m_tag = 0;
    uint64_t m_stamp = NextStamp();

    static uint64_t NextStamp();
    // The row pointer without marking the pixels changed.
    uint8_t* Row(int y) const;
};

}  // namespace korvane
