// Scrambling of pack archive bytes: the cycling 20-byte XOR and the SHA-1 data key.
#include "fs/pack_scramble.h"

#include <openssl/evp.h>

namespace korvane {

void XorWithKey(std::span<uint8_t> bytes, const CPackKey& key, uint64_t phase) {
    // 320 bytes is a multiple of both the key length and 64, so a run of key
    // bytes starting at the phase lines up with every later 320-byte block
    // and the inner loop is a plain XOR of two arrays that vectorises.
    constexpr size_t kRun = 320;
    uint8_t stream[kRun + kPackKeySize];
    for (size_t i = 0; i < sizeof(stream); ++i) stream[i] = key[i % kPackKeySize];
    const uint8_t* run = stream + phase % kPackKeySize;
    uint8_t* data = bytes.data();
    size_t left = bytes.size();
    for (; left >= kRun; left -= kRun, data += kRun) {
        for (size_t i = 0; i < kRun; ++i) data[i] ^= run[i];
    }
    for (size_t i = 0; i < left; ++i) data[i] ^= run[i];
}

// OpenSSL's SHA-1 works a block at a time with the processor's SHA
// instructions; the digest of a 100,000-entry index then costs a few
// milliseconds instead of tens.
CPackKey Sha1Digest(std::span<const uint8_t> bytes) {
    CPackKey key{};
    unsigned int length = 0;
    static const uint8_t kNothing = 0;
    const void* data = bytes.empty() ? &kNothing : static_cast<const void*>(bytes.data());
    if (EVP_Digest(data, bytes.size(), key.data(), &length, EVP_sha1(), nullptr) != 1 || length != kPackKeySize) {
        key.fill(0);  // cannot happen with a working library; an all-zero key reads as garbage, not a crash
    }
    return key;
}

}  // namespace korvane
