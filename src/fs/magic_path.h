// Magic paths: short names (":save\x.dat") that stand for base folders, set by scripts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// The process-wide map from magic name to base path, ordered by name.
using CMagicPathMap = std::map<std::string, std::string, std::less<>>;

// Sets the base path of `name`; an empty path removes the name.
void SetMagicPath(std::string_view name, std::string_view path);
void ClearMagicPaths();
std::optional<std::string> FindMagicPath(std::string_view name);
CMagicPathMap GetMagicPaths();
void SetMagicPaths(CMagicPathMap paths);

// A path that begins with `:` names a base path: the name runs from after
// the colon to the first `\` or `/` (or the end), and the path becomes the
// base path followed by the rest from that separator on. Other paths are
// copied unchanged. Returns true on failure: an empty or unknown name.
bool ExpandMagicPath(std::string_view path, ECharset charset, std::string* expanded);

// RAII guard for tests: restores the whole map on destruction.
class CMagicPathScope {
public:
    CMagicPathScope() : m_saved(GetMagicPaths()) {}
    ~CMagicPathScope() { SetMagicPaths(std::move(m_saved)); }
    CMagicPathScope(const CMagicPathScope&) = delete;
    CMagicPathScope& operator=(const CMagicPathScope&) = delete;

private:
    CMagicPathMap m_saved;
};

}  // namespace korvane
