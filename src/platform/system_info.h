// What the running system is: its version, and local time by its time zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The operating system's version as "major.minor" (on Linux the kernel
// release, "6.1" for "6.1.0-18-amd64"); empty when it cannot be read.
std::string OsVersionMajorMinor();

// The leading "major.minor" of a release text: digits, a dot, digits; a
// release without a minor number gives "major.0"; empty without a major.
std::string MajorMinorOfRelease(std::string_view release);

// Seconds since 1970-01-01 00:00 UTC in the local time zone (the TZ
// variable and the system zone, read at each call); nullopt when the C
// library cannot represent the time.
std::optional<std::tm> LocalTimeOf(int64_t unixSeconds);

}  // namespace korvane
