// Private: the detector's character-frequency weights, keyed three ways.
#pragma once

#include <cstdint>

namespace korvane {

// A sparse three-level lookup: high byte of the code → group of 8, bits 5..7
// → block of 32, low five bits → weight. Entry 0 of each level is empty, so
// a missing code walks to a zero weight without a branch.
struct CFrequencyTable {
    const uint16_t* level1;             // [256]
    const uint16_t (*level2)[8];
    const uint32_t (*level3)[32];

    // Codes of 0x10000 and above weigh 0, like everything not in the table.
    uint32_t Weight(uint32_t code) const {
        if (code >= 0x10000) return 0;
        return level3[level2[level1[code >> 8]][(code >> 5) & 7]][code & 31];
    }
};

extern const CFrequencyTable kSjisFrequency;     // lead * 256 + trail, or one byte
extern const CFrequencyTable kEucFrequency;      // lead * 256 + trail (0x8Exx half-width)
extern const CFrequencyTable kUnicodeFrequency;  // code point

// The largest weight (the ideographic space) and the penalty per invalid byte.
inline constexpr int64_t kInvalidBytePenalty = 395578;

}  // namespace korvane
