// Private: one-character decoding and encoding steps shared by the
// conversions, so every path applies the same replacement rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "fs/encoding_tables.h"

namespace korvane {

inline constexpr char16_t kReplacement = u'?';

// Appends bytes through a raw pointer: Reserve(n) makes room for n more
// bytes, Finish() trims the string to what was written. Pointer writes
// instead of per-byte appends roughly double the speed of the conversions.
class CByteWriter {
public:
    // `expected`: the likely output size, reserved at once so a large text
    // is not copied from buffer to buffer as it grows.
    CByteWriter(std::string& out, size_t expected) : m_out(out), m_used(out.size()) {
        m_out.reserve(m_used + expected);
        m_next = m_out.data() + m_used;
    }
    void Reserve(size_t more) {
        // Growing to the whole capacity zero-fills it once, not per chunk.
        if (m_out.size() - m_used < more) m_out.resize(std::max(m_used + more, m_out.capacity()));
        m_next = m_out.data() + m_used;
    }
    CByteWriter& operator+=(char byte) {
        *m_next++ = byte;
        return *this;
    }
    // Call after a batch of writes, before the next Reserve().
    void Sync() { m_used = size_t(m_next - m_out.data()); }
    void Finish() {
        Sync();
        m_out.resize(m_used);
    }

private:
    std::string& m_out;
    size_t m_used;
    char* m_next = nullptr;
};

// Decodes one code page 932 character at `p` (< end), hands its UTF-16 unit
// to `emit` and returns the position after it. A lead byte without a valid
// trail yields '?' and consumes the lead byte only.
template <class Emit>
inline const uint8_t* StepCp932(const uint8_t* p, const uint8_t* end, Emit&& emit) {
    uint8_t byte = *p;
    if (byte < 0x80) {
        emit(char16_t(byte));
        return p + 1;
    }
    if (IsCp932Lead(byte)) {
        if (end - p < 2 || !IsCp932Trail(p[1])) {
            emit(kReplacement);
            return p + 1;
        }
        char16_t unit = Cp932PairToUnicode(byte, p[1]);
        emit(unit != 0 ? unit : kReplacement);
        return p + 2;
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
        emit(char16_t(0xFF61 + (byte - 0xA1)));  // half-width katakana
    } else {
        emit(char16_t(byte));  // 0x80, 0xA0, 0xFD..0xFF keep their value
    }
    return p + 1;
}

// Decodes one UTF-8 sequence at `p` (< end) into one or two UTF-16 units.
// Continuation bytes are taken on trust (their top bits are not checked); a
// sequence cut off by the end yields one '?' per byte left.
template <class Emit>
inline const uint8_t* StepUtf8(const uint8_t* p, const uint8_t* end, Emit&& emit) {
    uint8_t byte = *p;
    if (byte < 0x80) {
        emit(char16_t(byte));
        return p + 1;
    }
    int length;
    uint32_t value;
    if (byte < 0xC0 || byte >= 0xFE) {
        emit(kReplacement);
        return p + 1;
    } else if (byte < 0xE0) {
        length = 2, value = byte & 0x1F;
    } else if (byte < 0xF0) {
        length = 3, value = byte & 0x0F;
    } else if (byte < 0xF8) {
        length = 4, value = byte & 0x07;
    } else if (byte < 0xFC) {
        length = 5, value = byte & 0x03;
    } else {
        length = 6, value = byte & 0x01;
    }
    if (end - p < length) {
        for (; p < end; ++p) emit(kReplacement);
        return end;
    }
    for (int i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3Fu);  // at most 31 bits
    if (value <= 0xFFFF) {
        emit(char16_t(value));
    } else if (value <= 0x10FFFF) {
        value -= 0x10000;
        emit(char16_t(0xD800 + (value >> 10)));
        emit(char16_t(0xDC00 + (value & 0x3FF)));
    } else {
        emit(kReplacement);
    }
    return p + length;
}

// Appends one code point below 0x110000 in UTF-8 (surrogate values are
// written with the three-byte pattern like any other unit).
template <class TOut>  // std::string or CByteWriter
inline void AppendUtf8(TOut& out, uint32_t value) {
    if (value < 0x80) {
        out += char(value);
    } else if (value < 0x800) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += char(0xE0 | (value >> 12));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    } else {
        out += char(0xF0 | (value >> 18));
        out += char(0x80 | ((value >> 12) & 0x3F));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    }
}

// Appends the code page 932 form of one UTF-16 unit: '?' when unmapped,
// nothing for an unmapped private-use unit (U+E000..U+F8FF).
template <class TOut>  // std::string or CByteWriter
inline void AppendCp932(TOut& out, char16_t unit) {
    if (unit < 0x80) {
        out += char(unit);
        return;
    }
    uint16_t code = UnicodeToCp932(unit);
    if (code == 0) {
        if (unit < 0xE000 || unit > 0xF8FF) out += '?';
    } else if (code < 0x100) {
        out += char(code);
    } else {
        out += char(code >> 8);
        out += char(code & 0xFF);
    }
}

}  // namespace korvane
