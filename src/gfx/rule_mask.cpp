// Rule coverage, the per-frame working mask and tiling a small rule over the screen.
#include "gfx/rule_mask.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvane {

uint8_t RuleCoverage(int u, int vague, int step) {
    if (vague < 0) {
        vague = 0;
    }
    // int64: a step tweened far past the range must not overflow.
    const int64_t lo = int64_t(step) - vague;
    const int64_t hi = int64_t(step) + vague;
    if (u <= lo) {
        return 255;
    }
    if (u >= hi) {
        return 0;
    }
    // Here lo < u < hi, so vague > 0 and the quotient stays below 256.
    return uint8_t((hi - u) * 256 / (2 * int64_t(vague)));
}

bool BuildRuleMask(ISurface& mask, const ISurface& rule, int vague, int step) {
    if (mask.GetPixelBits() != ISurface::kPixelBits8 || rule.GetPixelBits() != ISurface::kPixelBits8 ||
        mask.GetWidth() != rule.GetWidth() || mask.GetHeight() != rule.GetHeight()) {
        return true;
    }
    std::array<uint8_t, 256> table;
    for (int u = 0; u < 256; ++u) {
        table[size_t(u)] = RuleCoverage(u, vague, step);
    }
    for (int y = 0; y < rule.GetHeight(); ++y) {
        const uint8_t* source = rule.GetRow(y);
        uint8_t* row = mask.GetRow(y);
        if (!source || !row) {
            return true;
        }
        for (int x = 0; x < rule.GetWidth(); ++x) {
            row[x] = table[source[x]];
        }
    }
    return false;
}

bool TileRule(ISurface& target, const ISurface& rule) {
    const int tw = rule.GetWidth(), th = rule.GetHeight();
    if (target.GetPixelBits() != ISurface::kPixelBits8 || rule.GetPixelBits() != ISurface::kPixelBits8 || tw <= 0 ||
        th <= 0) {
        return true;
    }
    for (int y = 0; y < target.GetHeight(); ++y) {
        const uint8_t* source = rule.GetRow(y % th);
        uint8_t* row = target.GetRow(y);
        if (!source || !row) {
            return true;
        }
        for (int x = 0; x < target.GetWidth(); x += tw) {
            std::memcpy(row + x, source, size_t(std::min(tw, target.GetWidth() - x)));
        }
    }
    return false;
}

}  // namespace korvane
