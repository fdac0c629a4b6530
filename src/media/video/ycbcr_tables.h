// Full-range YCbCr to RGB conversion with 16.16 fixed-point tables.
#pragma once

#include <cstdint>

namespace korvane {

// The JPEG (JFIF) coefficients 1.402, 0.34414, 0.71414 and 1.772 in 16.16
// fixed point, one table entry per byte value; luma is used as it is (no
// 16–235 expansion). Built once for the whole process on first use.
class CYCbCrTables {
public:
    static const CYCbCrTables& Get();

    // One pixel written B, G, R, A.
    void Convert(int y, int cb, int cr, uint8_t alpha, uint8_t* out) const {
        const int32_t green = (m_greenFromCb[cb] + m_greenFromCr[cr]) >> 16;
        out[0] = Clamp(y + m_blueFromCb[cb]);
        out[1] = Clamp(y + green);
        out[2] = Clamp(y + m_redFromCr[cr]);
        out[3] = alpha;
    }
    // A value from -512 to 767 clamped to 0..255.
    uint8_t Clamp(int value) const { return m_clamp[value + 512]; }

    int32_t RedFromCr(int v) const { return m_redFromCr[v]; }
    int32_t BlueFromCb(int v) const { return m_blueFromCb[v]; }
    int32_t GreenFromCb(int v) const { return m_greenFromCb[v]; }
    int32_t GreenFromCr(int v) const { return m_greenFromCr[v]; }

private:
    CYCbCrTables();

    int32_t m_redFromCr[256];
    int32_t m_blueFromCb[256];
    int32_t m_greenFromCb[256];  // 16.16, with the rounding half
    int32_t m_greenFromCr[256];  // 16.16
    uint8_t m_clamp[1280];       // 512 zeros, 0..255, 512 × 255
};

}  // namespace korvane
