// Reading numbers from script and configuration text.
#include "base/text_number.h"

#include <limits>

namespace korvane {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and reads one optional sign; returns true for minus.
bool SkipToDigits(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    return negative;
}

}  // namespace

int32_t DecimalInt(std::string_view text) {
    size_t pos = 0;
    bool negative = SkipToDigits(text, pos);
    // Accumulate in 64 bits and stop growing once past the 32-bit range, so
    // a long run of digits saturates instead of overflowing.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value <= kLimit) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

double DecimalReal(std::string_view text) {
    size_t pos = 0;
    bool negative = SkipToDigits(text, pos);
    double value = 0.0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') value = value * 10.0 + (text[pos++] - '0');
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double scale = 0.1;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value += (text[pos++] - '0') * scale;
            scale /= 10.0;
        }
    }
    return negative ? -value : value;
}

}  // namespace korvane
