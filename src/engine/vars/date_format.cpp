// Formatting a local time by a pattern of date tokens.
#include "engine/vars/date_format.h"

#include <cstdio>

namespace korvane {

namespace {

// Zero-pads `value` to at least `width` digits and never truncates: Padded(7, 2) gives "07",
// Padded(7, 1) gives "7", Padded(2024, 2) gives "2024".
std::string Padded(int value, int width) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%0*d", width, value);
    return digits;
}

// Replaces every occurrence of `token` that begins on a character boundary;
// returns how many there were.
size_t ReplaceToken(std::string& text, std::string_view token, const std::string& value, ECharset charset) {
    std::string out;
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // The scan moves one whole character at a time, so a match can only begin on a character
        // boundary, never inside a multibyte character.
        if (std::string_view(text).substr(pos, token.size()) == token) {
            out += value;
            pos += token.size();
            ++count;
            continue;
        }
        size_t length = CharLength(text, pos, charset);
        out.append(text, pos, length);
        pos += length;
    }
    // With no match, `text` is left as it was.
    if (count > 0) text = std::move(out);
    return count;
}

void ReplaceLongOrShort(std::string& text, std::string_view longToken, const std::string& longValue,
                        std::string_view shortToken, const std::string& shortValue, ECharset charset) {
    // The short token is tried only if the long one never occurs, so "MM" and a lone "M" in one
    // pattern leave the "M" unreplaced.
    if (ReplaceToken(text, longToken, longValue, charset) == 0) ReplaceToken(text, shortToken, shortValue, charset);
}

}  // namespace

std::string FormatDate(std::string_view pattern, const std::tm& time, ECharset charset) {
    std::string text(pattern);
    // tm_year counts from 1900: 124 gives 2024, so "yyyy" becomes "2024" and "yy" becomes "24".
    int year = time.tm_year + 1900;
    ReplaceLongOrShort(text, "yyyy", Padded(year, 4), "yy", Padded(year % 100, 2), charset);
    // Matching is case-sensitive, so "MM" (month) and "mm" (minute) are separate tokens.
    const struct {
        std::string_view longToken;
        std::string_view shortToken;
        int value;
    } fields[] = {
        {"MM", "M", time.tm_mon + 1}, {"dd", "d", time.tm_mday}, {"hh", "h", time.tm_hour},
        {"mm", "m", time.tm_min},     {"ss", "s", time.tm_sec},
    };
    for (const auto& field : fields) {
        ReplaceLongOrShort(text, field.longToken, Padded(field.value, 2), field.shortToken, Padded(field.value, 1),
                           charset);
    }
    return text;
}

}  // namespace korvane
