// What the running system is, from uname and the C library's time zone.
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <mutex>

namespace korvane {

namespace {

size_t DigitRun(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end - pos;
}

}  // namespace

std::string MajorMinorOfRelease(std::string_view release) {
    size_t major = DigitRun(release, 0);
    if (major == 0) return std::string();
    std::string version(release.substr(0, major));
    size_t minor = major < release.size() && release[major] == '.' ? DigitRun(release, major + 1) : 0;
    version += '.';
    version += minor > 0 ? release.substr(major + 1, minor) : std::string_view("0");
    return version;
}

std::string OsVersionMajorMinor() {
    utsname names{};
    if (uname(&names) != 0) return std::string();
    return MajorMinorOfRelease(names.release);
}

std::optional<std::tm> LocalTimeOf(int64_t unixSeconds) {
    // std::localtime re-reads the time zone on each call (localtime_r need
    // not) but shares one result buffer; the lock keeps callers apart.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::time_t time = std::time_t(unixSeconds);
    const std::tm* local = std::localtime(&time);
    if (!local) return std::nullopt;
    return *local;
}

}  // namespace korvane
