// Reading numbers from script and configuration text.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

// The decimal integer of a text: leading white space and one sign are
// allowed, the digits run to the first other character, a text without
// digits is 0. Values beyond the 32-bit range saturate at its ends.
int32_t DecimalInt(std::string_view text);

// The same reading with a decimal point ("1.5", "-.25", "3."); no exponent.
double DecimalReal(std::string_view text);

// A flag attribute: false exactly when the text is "0".
inline bool FlagValue(std::string_view text) { return text != "0"; }

}  // namespace korvane
