// The conversion tables, built once (C++ guarantees a thread-safe first use).
#include "media/video/ycbcr_tables.h"

namespace korvane {

const CYCbCrTables& CYCbCrTables::Get() {
    static const CYCbCrTables kTables;
    return kTables;
}

// Each offset already holds the −128 of the chroma and the rounding half:
// 11728000 = 91881 × 128 − 32768, 14831872 = 116130 × 128 − 32768, and the
// two green terms add up to (22553 + 46802) × 128 + 32768.
CYCbCrTables::CYCbCrTables() {
    for (int v = 0; v < 256; ++v) {
        // Arithmetic shifts of negative values (C++20 defines them so).
        m_redFromCr[v] = (91881 * v - 11728000) >> 16;
        m_blueFromCb[v] = (116130 * v - 14831872) >> 16;
        m_greenFromCb[v] = 2919552 - 22553 * v;
        m_greenFromCr[v] = 5990656 - 46802 * v;
    }
    for (int i = 0; i < 1280; ++i) {
        const int value = i - 512;
        m_clamp[i] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

}  // namespace korvane
