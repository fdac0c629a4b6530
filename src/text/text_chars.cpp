// Where a character of message text ends, by the lead-byte rule of its character set.
#include "text/text_chars.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

size_t TextCharLength(std::string_view text, int charset) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = uint8_t(text[0]);
    size_t length = 1;
    switch (charset) {
        case kTextShiftJis:
            // XOR 0x20 maps 0x81..0x9F to 0xA1..0xBF and 0xE0..0xFC to 0xC0..0xDC, so one range
            // test covers both lead ranges. Example: 0x82 becomes 0xA2 (two bytes); half-width
            // kana 0xB1 becomes 0x91 (one byte).
            if (uint8_t(lead ^ 0x20) >= 0xA1 && uint8_t(lead ^ 0x20) <= 0xDC) {
                length = 2;
            }
            break;
        case kTextEucJp:
            if ((lead >= 0xA1 && lead <= 0xF4) || lead == 0x8E) {
                length = 2;
            }
            break;
        case kTextUtf8:
            if (lead & 0x80) {
                int ones = 0;
                // Counts the leading one bits: 0xE3 has three, so the character is three bytes
                // long; 0xFF stops after eight as the bit shifts out.
                for (uint8_t bit = 0x80; (lead & bit) != 0 && bit != 0; bit >>= 1) {
                    ++ones;
                }
                // A stray continuation byte (one leading 1) stands alone.
                length = ones >= 2 ? size_t(ones) : 1;
            }
            break;
        default:
            break;
    }
    // A character cut short at the end of the text is returned as the bytes that remain.
    return std::min(length, text.size());
}

std::vector<std::string> SplitTextChars(std::string_view text, int charset) {
    std::vector<std::string> chars;
    // TextCharLength returns at least 1 for non-empty text, so each pass consumes bytes and the
    // loop ends.
    while (!text.empty()) {
        const size_t length = TextCharLength(text, charset);
        chars.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return chars;
}

}  // namespace korvane
