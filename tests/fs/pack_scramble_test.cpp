// Tests of the pack archive scrambling helpers: the cycling XOR and the SHA-1 data key.
#include "fs/pack_scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Hex(const CPackKey& key) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : key) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// FIPS 180 test vectors: the digest words in big-endian byte order.
TEST(Sha1Digest, MatchesTheStandardVectors) {
    EXPECT_EQ(Hex(Sha1Digest(Bytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Hex(Sha1Digest(Bytes(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Hex(Sha1Digest(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Hex(Sha1Digest(Bytes(std::string(1000000, 'a')))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// The run-based loop must equal the definition, byte i ^= key[(phase + i)
// mod 20], for lengths around its 320-byte blocks and every phase.
TEST(XorWithKey, EqualsTheBytewiseDefinition) {
    CPackKey key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(0x11 * i + 3);
    for (size_t length : {0u, 1u, 19u, 20u, 21u, 319u, 320u, 321u, 1000u}) {
        for (uint64_t phase : {uint64_t(0), uint64_t(1), uint64_t(7), uint64_t(19), uint64_t(20), uint64_t(4000000013)}) {
            std::vector<uint8_t> bytes(length);
            for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 7);
            std::vector<uint8_t> expected = bytes;
            for (size_t i = 0; i < length; ++i) expected[i] ^= key[(phase + i) % 20];
            XorWithKey(bytes, key, phase);
            EXPECT_EQ(bytes, expected) << "length " << length << " phase " << phase;
        }
    }
}

}  // namespace
}  // namespace korvane
