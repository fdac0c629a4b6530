// Private: the generated code page 932 and EUC-JP tables and their lookups.
#pragma once

#include <cstdint>

namespace korvane {

// Code page 932 pairs: lead 0x81..0x9F, 0xE0..0xFC (60 leads), trail
// 0x40..0xFC (0x7F is never a trail); 0 = unmapped.
inline constexpr int kCp932TrailSpan = 0xFC - 0x40 + 1;
extern const uint16_t kCp932ToUnicode[60 * kCp932TrailSpan];
// Unicode → code page 932 by high byte (page number) and low byte; a value
// below 0x100 is a single byte, 0 is unmapped.
extern const uint8_t kCp932FromUnicodeIndex[256];
extern const uint16_t kCp932FromUnicodePages[];

// EUC-JP JIS X 0208: [row byte - 0xA1][cell byte - 0xA1]; 0 = unmapped.
extern const uint16_t kEucToUnicode[94 * 94];
// Unicode → EUC-JP: two-byte codes (0x8Exx for half-width katakana) or a
// single ASCII byte; 0 is unmapped.
extern const uint8_t kEucFromUnicodeIndex[256];
extern const uint16_t kEucFromUnicodePages[];

inline bool IsCp932Lead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
inline bool IsCp932Trail(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Both bytes must pass IsCp932Lead / IsCp932Trail.
inline char16_t Cp932PairToUnicode(uint8_t lead, uint8_t trail) {
    int leadIndex = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    return char16_t(kCp932ToUnicode[leadIndex * kCp932TrailSpan + (trail - 0x40)]);
}

inline uint16_t UnicodeToCp932(char16_t unit) {
    return kCp932FromUnicodePages[kCp932FromUnicodeIndex[unit >> 8] * 256 + (unit & 0xFF)];
}

// Both bytes must lie in 0xA1..0xFE.
inline char16_t EucPairToUnicode(uint8_t row, uint8_t cell) {
    return char16_t(kEucToUnicode[(row - 0xA1) * 94 + (cell - 0xA1)]);
}

inline uint16_t UnicodeToEuc(char16_t unit) {
    return kEucFromUnicodePages[kEucFromUnicodeIndex[unit >> 8] * 256 + (unit & 0xFF)];
}

}  // namespace korvane
