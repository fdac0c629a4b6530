// Scrambling of pack archive bytes: the cycling 20-byte XOR and the SHA-1 data key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

// Every key of the archive format (the index constant, a data key) is 20 bytes.
constexpr size_t kPackKeySize = 20;
using CPackKey = std::array<uint8_t, kPackKeySize>;

// XORs byte i of `bytes` with key[(phase + i) mod 20]. The same call
// scrambles and descrambles; `phase` is the position of bytes[0] within the
// scrambled run (the entry-relative read position for entry data, 0 for an
// index).
void XorWithKey(std::span<uint8_t> bytes, const CPackKey& key, uint64_t phase);

// The SHA-1 digest (FIPS 180) of `bytes` as the standard 20-byte string: the
// five 32-bit words, each in big-endian byte order. Archives of versions 4,
// 5, 8 and 9 descramble their entry data with the digest of their index.
CPackKey Sha1Digest(std::span<const uint8_t> bytes);

}  // namespace korvane
