// Text codings scripts use for the web.
#include "engine/vars/web_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "fs/encoding.h"
#include "fs/pack_scramble.h"

namespace korvane {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Both letter cases are accepted, and -1 marks a non-digit. CharacterReferencesToUtf8 also uses
// this for decimal digits, rejecting values at or above the radix.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes 0x80 and above match none of these ranges, whether char is signed or not, so they are
// always escaped.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

CPackKey Sha1(std::string_view bytes) {
    return Sha1Digest(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

// The reserve covers the worst case of three output bytes per input byte. Example: "a b" gives
// "a%20b", and the UTF-8 bytes C3 A9 give "%C3%A9".
std::string UrlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        if (IsUnreserved(c)) {
            out += c;
            continue;
        }
        out += '%';
        out += kUpperHex[uint8_t(c) >> 4];
        out += kUpperHex[uint8_t(c) & 0x0F];
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // Example: "a%2Bb" gives "a+b". Skipping two more positions drops the digits just
            // used.
            out += char(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three input bytes become four characters, and a short last group pads with "=". Example: "M"
    // (0x4D) makes group 0x4D0000, indices 19 and 16, so "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t left = bytes.size() - i;
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (left > 1) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (left > 2) group |= uint8_t(bytes[i + 2]);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

std::string HmacSha1(std::string_view key, std::string_view message) {
    constexpr size_t kBlockSize = 64;  // SHA-1 block in bytes
    std::array<uint8_t, kBlockSize> block{};
    // A key longer than the 64-byte block is replaced by its 20-byte digest. Shorter keys are
    // zero-padded because the block is value-initialised.
    if (key.size() > kBlockSize) {
        CPackKey hashed = Sha1(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::string inner(kBlockSize, '\0');
    std::string outer(kBlockSize, '\0');
    for (size_t i = 0; i < kBlockSize; ++i) {
        inner[i] = char(block[i] ^ 0x36);
        outer[i] = char(block[i] ^ 0x5C);
    }
    // The inner digest covers the key XOR 0x36 followed by the message. The outer digest covers
    // the key XOR 0x5C followed by that inner digest, and the result is 20 raw bytes, not hex.
    inner.append(message);
    CPackKey innerDigest = Sha1(inner);
    outer.append(innerDigest.begin(), innerDigest.end());
    CPackKey digest = Sha1(outer);
    return std::string(digest.begin(), digest.end());
}

std::string CharacterReferencesToUtf8(std::string_view text, ECharset charset) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            size_t j = i + 2;
            uint32_t radix = 10;
            if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) {
                radix = 16;
                ++j;
            }
            size_t digits = j;
            uint32_t value = 0;  // wraps modulo 2^32, which keeps the low 16 bits exact
            for (; j < text.size(); ++j) {
                int digit = HexValue(text[j]);
                if (digit < 0 || uint32_t(digit) >= radix) break;
                value = value * radix + uint32_t(digit);
            }
            // Only the low 16 bits are kept, so "&#65601;" gives "A" (65601 - 65536 = 65). The
            // next whole character, measured with the charset, is skipped, and at the end of the
            // text nothing is. Without digits, as in "&#;", only the "&" is copied.
            if (j > digits) {
                out += WideToUtf8(std::u16string(1, char16_t(value & 0xFFFF)));
                if (j < text.size()) j += CharLength(text, j, charset);
                i = j;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace korvane
