// Write-side file helpers: create with folders, delete, current folder, modification time.
#include "fs/file_write.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "fs/os_path.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

void CreateDirectory(std::string_view enginePath, ECharset charset) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath || osPath->empty()) return;
    std::error_code ignored;
    fs::create_directory(*osPath, ignored);
}

// std::localtime shares one result among all callers; the lock keeps our
// callers from overwriting each other's result.
std::optional<std::tm> LocalTime(std::time_t time) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::tm* local = std::localtime(&time);
    if (!local) return std::nullopt;
    return *local;
}

// Seconds since 1970 of a broken-down time read as if it were UTC.
int64_t CalendarSeconds(const std::tm& time) {
    using namespace std::chrono;
    sys_days date = year(time.tm_year + 1900) / month(unsigned(time.tm_mon + 1)) / day(unsigned(time.tm_mday));
    return int64_t(date.time_since_epoch().count()) * 86400 + time.tm_hour * 3600 + time.tm_min * 60 + time.tm_sec;
}

}  // namespace

bool CreateForWrite(std::string_view path, ECharset charset, CFileHandle* handleOut) {
    if (handleOut) handleOut->reset();
    // A zero byte would end the name early for the operating system.
    if (path.find('\0') != std::string_view::npos) return true;
    std::string bytes(path);
    // No trail byte of any engine character set is `/`, so every one is a separator.
    for (char& c : bytes) {
        if (c == '/') c = '\\';
    }
    for (size_t pos = 0; pos < bytes.size();) {
        size_t length = CharLength(bytes, pos, charset);
        if (length == 1 && bytes[pos] == '\\') CreateDirectory(std::string_view(bytes).substr(0, pos), charset);
        pos += length;
    }
    std::optional<fs::path> osPath = ToOsPath(bytes, charset);
    if (!osPath || osPath->empty()) return true;
    CFileHandle file(std::fopen(osPath->c_str(), "wb"));
    if (!file) return true;
    if (handleOut) *handleOut = std::move(file);
    return false;
}

bool Delete(std::string_view path, ECharset charset) {
    std::optional<fs::path> osPath = ToOsPath(path, charset);
    if (!osPath || osPath->empty()) return true;
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(*osPath, error))) return true;
    return !fs::remove(*osPath, error);
}

bool SetCurrentDirectory(std::string_view path, ECharset charset) {
    std::optional<fs::path> osPath = ToOsPath(path, charset);
    if (!osPath || osPath->empty()) return true;
    std::error_code error;
    fs::current_path(*osPath, error);
    return bool(error);
}

int64_t GetModifiedTime(std::string_view path, ECharset charset, std::tm* tmOut) {
    fs::path opened;
    CFileHandle file(OpenForReading(path, charset, &opened));
    if (!file) return 0;
    std::error_code error;
    fs::file_time_type written = fs::last_write_time(opened, error);
    if (error) return 0;
    auto seconds = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
    std::optional<std::tm> local = LocalTime(std::chrono::system_clock::to_time_t(seconds));
    if (!local) return 0;
    if (tmOut) *tmOut = *local;
    return CalendarSeconds(*local);
}

}  // namespace korvane
