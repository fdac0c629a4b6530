// CVariant: conversions between the text and the integer of a variable.
#include "engine/expr/variant.h"

#include <charconv>
#include <cstdint>

namespace korvane {

namespace {

// White space as the C library's isspace sees it in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool HasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Reads digits of `base` from `pos` into a 64-bit value that stops growing
// past 32 bits; `overflow` tells whether it went past.
uint32_t ReadDigits(std::string_view text, size_t pos, int base, bool& overflow) {
    uint64_t value = 0;
    overflow = false;
    for (; pos < text.size(); ++pos) {
        int digit = DigitValue(text[pos]);
        if (digit >= base) break;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;  // keeps the product in range for the next digit
        }
    }
    return uint32_t(value);
}

}  // namespace

int32_t TextToInt(std::string_view text) {
    bool overflow = false;
    if (HasHexPrefix(text)) {
        uint32_t value = ReadDigits(text, 2, 16, overflow);
        return int32_t(overflow ? UINT32_MAX : value);
    }
    size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    uint32_t value = ReadDigits(text, pos, 10, overflow);
    if (overflow) return int32_t(UINT32_MAX);  // whatever the sign
    return int32_t(negative ? 0u - value : value);
}

bool IsNumericText(std::string_view text) {
    if (text.empty()) return false;
    if (HasHexPrefix(text)) {
        for (size_t i = 2; i < text.size(); ++i) {
            if (DigitValue(text[i]) >= 16) return false;
        }
        return true;
    }
    size_t pos = text[0] == '-' ? 1 : 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return false;
    }
    return true;
}

const std::string& CVariant::GetString() const {
    if (!m_isString && !m_cacheValid) {
        char digits[16];
        auto result = std::to_chars(digits, digits + sizeof(digits), m_number);
        m_text.assign(digits, result.ptr);
        m_cacheValid = true;
    }
    return m_text;
}

int32_t CVariant::GetInt() const {
    if (m_isString && !m_cacheValid) {
        m_number = TextToInt(m_text);
        m_cacheValid = true;
    }
    return m_number;
}

void CVariant::SetString(std::string text) {
    m_text = std::move(text);
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::SetInt(int32_t number) {
    m_number = number;
    m_isString = false;
    m_cacheValid = false;
}

bool CVariant::IsNumeric() const { return !m_isString || IsNumericText(m_text); }

std::string CVariant::TakeString() {
    GetString();
    std::string text = std::move(m_text);
    m_text.clear();
    SetInt(0);
    return text;
}

}  // namespace korvane
