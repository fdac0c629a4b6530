// Where a character of message text ends, by the lead-byte rule of its character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Character sets of message text.
enum ETextCharset : int { kTextShiftJis = 0, kTextEucJp = 1, kTextUtf8 = 2 };

// Bytes of the character starting at text[0]: Shift-JIS lead bytes
// 0x81..0x9F and 0xE0..0xFC take one trail byte; EUC-JP lead bytes
// 0xA1..0xF4 and 0x8E one; a UTF-8 byte with the top bit set takes
// (leading one bits − 1) more. Never more than `text` holds; 0 for empty.
size_t TextCharLength(std::string_view text, int charset);

// The characters of `text`, each as its own string.
std::vector<std::string> SplitTextChars(std::string_view text, int charset);

}  // namespace korvane
