// Formatting a local time by a pattern of date tokens (yyyy, MM, dd, hh, mm, ss).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// The pattern file_update_time uses when the script gives none.
inline constexpr std::string_view kDefaultDateFormat = "yyyy/MM/dd hh:mm:ss";

// Replaces, in this order, "yyyy" (four-digit year) or, when the pattern has
// none, "yy" (year modulo 100); "MM" or "M" (month); "dd" or "d"; "hh" or
// "h" (hour 0-23); "mm" or "m" (minute); "ss" or "s". Two-letter tokens are
// zero-padded to two digits, one-letter tokens are not. Every occurrence is
// replaced except one that would begin inside a multi-byte character of
// `charset`.
std::string FormatDate(std::string_view pattern, const std::tm& time, ECharset charset);

}  // namespace korvane
