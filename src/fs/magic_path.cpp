// Magic paths: short names (":save\x.dat") that stand for base folders, set by scripts.
#include "fs/magic_path.h"

#include <mutex>
#include <utility>

namespace korvane {

namespace {

// Scripts set the map on the main thread while loader threads open files.
std::mutex g_mutex;
// Keyed with the transparent std::less<>, so the lookups below can find a std::string_view name
// without building a std::string.
CMagicPathMap g_paths;

}  // namespace

void SetMagicPath(std::string_view name, std::string_view path) {
    std::lock_guard lock(g_mutex);
    // An empty path removes the name, and removing a name that is not there does nothing.
    if (path.empty()) {
        if (auto it = g_paths.find(name); it != g_paths.end()) g_paths.erase(it);
        return;
    }
    g_paths.insert_or_assign(std::string(name), std::string(path));
}

void ClearMagicPaths() {
    std::lock_guard lock(g_mutex);
    g_paths.clear();
}

std::optional<std::string> FindMagicPath(std::string_view name) {
    std::lock_guard lock(g_mutex);
    auto it = g_paths.find(name);
    if (it == g_paths.end()) return std::nullopt;
    // Returns a copy, so the caller keeps the base path after the lock is released.
    return it->second;
}

CMagicPathMap GetMagicPaths() {
    std::lock_guard lock(g_mutex);
    return g_paths;
}

void SetMagicPaths(CMagicPathMap paths) {
    std::lock_guard lock(g_mutex);
    g_paths = std::move(paths);
}

bool ExpandMagicPath(std::string_view path, ECharset charset, std::string* expanded) {
    if (path.empty() || path[0] != ':') {
        *expanded = std::string(path);
        return false;
    }
    size_t end = 1;
    // Walks whole characters, so a double-byte character whose trail byte is `\` does not end the
    // name.
    while (end < path.size()) {
        size_t length = CharLength(path, end, charset);
        if (length == 1 && (path[end] == '\\' || path[end] == '/')) break;
        end += length;
    }
    std::string_view name = path.substr(1, end - 1);
    // ":" or ":\x.dat" leaves the name empty, which counts as a failure.
    if (name.empty()) return true;
    std::optional<std::string> base = FindMagicPath(name);
    if (!base) return true;
    *expanded = *base + std::string(path.substr(end));
    return false;
}

}  // namespace korvane
