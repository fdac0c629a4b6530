// Private: conversions among Shift_JIS, EUC-JP and the JIS form by JIS X 0208
// row and cell arithmetic, and EUC-JP to and from UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

std::string SjisToEuc(std::string_view text);
std::string EucToSjis(std::string_view text);
// Half-width katakana are written as JIS X 0201 katakana (ESC ( I); the
// text always ends in ASCII.
std::string EucToJis(std::string_view text);
// Reads ESC ( B / ( J (ASCII), ESC ( I and SO..SI (half-width katakana),
// ESC $ @ / $ B (JIS X 0208), ESC $ ( D (JIS X 0212, kept as 0x8F triples).
std::string JisToEuc(std::string_view text);

std::u16string EucToWide(std::string_view text);
std::string WideToEuc(std::u16string_view text);

}  // namespace korvane
