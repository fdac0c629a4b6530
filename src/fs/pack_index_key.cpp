// The program's own 20-byte constant that the index bytes of archive versions 3, 5, 7 and 9 are XORed with.
#include "fs/pack_index_key.h"

#include <string_view>

#ifndef KORVANE_PACK_INDEX_KEY
#error "the build sets KORVANE_PACK_INDEX_KEY (40 hexadecimal digits) for korvane_fs"
#endif

namespace korvane {

namespace {

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool IsKeyText(std::string_view text) {
    if (text.size() != 40) return false;
    for (char c : text) {
        if (HexValue(c) < 0) return false;
    }
    return true;
}

// The digits are read pairwise, first digit high: "0aff..." is 0x0A, 0xFF, ...
constexpr std::array<uint8_t, 20> ParseKey(std::string_view text) {
    std::array<uint8_t, 20> key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
    return key;
}

constexpr std::string_view kKeyText = KORVANE_PACK_INDEX_KEY;
static_assert(IsKeyText(kKeyText), "KORVANE_PACK_INDEX_KEY must be exactly 40 hexadecimal digits");
constexpr std::array<uint8_t, 20> kKey = ParseKey(kKeyText);

}  // namespace

const std::array<uint8_t, 20>& PackIndexKey() { return kKey; }

}  // namespace korvane
