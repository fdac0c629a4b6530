// Paths named by game scripts, kept inside the folder they belong to.
#include "fs/confined_path.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "fs/os_path.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// A path split at its separators.
struct SSplitPath {
    bool absolute = false;  // began with a separator
    std::vector<std::string> names;
};

// Paths that are not UTF-8 are code page 932 bytes whatever the text
// encoding (as at the operating-system boundary), so a trail byte equal to
// `\` is never taken for a separator.
ECharset PathCharset(ECharset charset) { return charset == ECharset::Utf8 ? ECharset::Utf8 : ECharset::ShiftJis; }

SSplitPath Split(std::string_view path, ECharset charset) {
    SSplitPath split;
    std::string name;
    for (size_t pos = 0; pos < path.size();) {
        size_t length = CharLength(path, pos, charset);
        if (length == 1 && (path[pos] == '\\' || path[pos] == '/')) {
            if (pos == 0) split.absolute = true;
            if (!name.empty()) split.names.push_back(std::move(name));
            name.clear();
        } else {
            name.append(path.substr(pos, length));
        }
        pos += length;
    }
    if (!name.empty()) split.names.push_back(std::move(name));
    return split;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':'; }

// Drops `.` and applies `..`. A relative path that climbs above its start
// fails; an absolute one stops at the root, as the operating system does.
std::optional<std::vector<std::string>> Normalise(const SSplitPath& split) {
    std::vector<std::string> names;
    for (const std::string& name : split.names) {
        if (name == ".") continue;
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            } else if (!split.absolute) {
                return std::nullopt;
            }
            continue;
        }
        names.push_back(name);
    }
    return names;
}

// The folder's own text without trailing separators ("/" stays "/").
std::string_view TrimFolder(std::string_view folder, ECharset charset) {
    size_t end = 0;  // after the last character that is no separator
    for (size_t pos = 0; pos < folder.size();) {
        size_t length = CharLength(folder, pos, charset);
        if (length > 1 || (folder[pos] != '/' && folder[pos] != '\\')) end = pos + length;
        pos += length;
    }
    if (end == 0) return folder.substr(0, folder.empty() ? 0 : 1);
    return folder.substr(0, end);
}

// The folder is trimmed, so only the root "/" ends in a separator; a name
// may end in a trail byte equal to `\`, so names are always separated.
std::string Join(std::string_view folder, const std::vector<std::string>& names, size_t from) {
    std::string joined(folder);
    bool needsSeparator = !joined.empty() && joined != "/" && joined != "\\";
    for (size_t i = from; i < names.size(); ++i) {
        if (needsSeparator) joined += '\\';
        joined += names[i];
        needsSeparator = true;
    }
    return joined;
}

// Whether `path` names something strictly below `folder` (both absolute and normal).
bool IsBelow(const fs::path& path, const fs::path& folder) {
    fs::path inside = path.lexically_relative(folder);
    return !inside.empty() && inside != "." && *inside.begin() != "..";
}

std::mutex g_readFoldersMutex;
std::shared_ptr<const std::vector<std::string>> g_readFolders = std::make_shared<const std::vector<std::string>>();

std::shared_ptr<const std::vector<std::string>> ReadFolders() {
    std::lock_guard lock(g_readFoldersMutex);
    return g_readFolders;
}

}  // namespace

const char* PathRefusalText(EPathRefusal refusal) {
    switch (refusal) {
    case EPathRefusal::None:
        return "";
    case EPathRefusal::Empty:
        return "it names no file";
    case EPathRefusal::ZeroByte:
        return "it holds a zero byte";
    case EPathRefusal::DriveLetter:
        return "it names a drive";
    case EPathRefusal::Outside:
        return "it is an absolute path outside the folder";
    case EPathRefusal::LeavesThroughParent:
        return "it leaves the folder through ..";
    case EPathRefusal::LeavesThroughLink:
        return "a symbolic link on the way leads outside the folder";
    }
    return "";
}

EPathRefusal ResolveInsideFolder(std::string_view path, std::string_view folder, ECharset charset,
                                 std::string* resolved) {
    if (path.find('\0') != std::string_view::npos) return EPathRefusal::ZeroByte;
    if (HasDriveLetter(path)) return EPathRefusal::DriveLetter;
    const ECharset pathCharset = PathCharset(charset);
    const SSplitPath split = Split(path, pathCharset);
    std::optional<std::vector<std::string>> names = Normalise(split);
    if (!names) return EPathRefusal::LeavesThroughParent;
    const std::string_view folderText = TrimFolder(folder, pathCharset);
    size_t from = 0;
    if (split.absolute) {
        const SSplitPath folderSplit = Split(folderText, pathCharset);
        std::optional<std::vector<std::string>> folderNames = Normalise(folderSplit);
        if (!folderSplit.absolute || !folderNames || folderNames->size() > names->size()) return EPathRefusal::Outside;
        for (size_t i = 0; i < folderNames->size(); ++i) {
            if ((*names)[i] != (*folderNames)[i]) return EPathRefusal::Outside;
        }
        from = folderNames->size();
    }
    if (from == names->size()) return EPathRefusal::Empty;
    *resolved = Join(folderText, *names, from);
    return EPathRefusal::None;
}

EPathRefusal ResolveWritePath(std::string_view path, std::string_view folder, ECharset charset,
                              std::string* resolved) {
    std::string lexical;
    EPathRefusal refusal = ResolveInsideFolder(path, folder, charset, &lexical);
    if (refusal != EPathRefusal::None) return refusal;
    std::optional<fs::path> osFolder = ToOsPath(folder.empty() ? std::string_view(".") : folder, charset);
    std::optional<fs::path> osTarget = ToOsPath(lexical, charset);
    if (!osFolder || !osTarget) return EPathRefusal::ZeroByte;
    // Both sides with their links followed as far as they exist: the folder
    // may itself be reached through a link, which is the user's choice.
    std::error_code error;
    fs::path realFolder = fs::weakly_canonical(fs::absolute(*osFolder, error), error);
    if (error) return EPathRefusal::LeavesThroughLink;
    fs::path realTarget = fs::weakly_canonical(fs::absolute(*osTarget, error), error);
    if (error) return EPathRefusal::LeavesThroughLink;
    if (!IsBelow(realTarget, realFolder)) return EPathRefusal::LeavesThroughLink;
    // A link at the name itself that leads nowhere yet is left as it is by
    // the canonical form; where it leads still counts.
    fs::path atName = fs::absolute(*osTarget, error);
    if (!error && fs::is_symlink(fs::symlink_status(atName, error))) {
        fs::path target = fs::read_symlink(atName, error);
        if (error) return EPathRefusal::LeavesThroughLink;
        if (target.is_relative()) target = atName.parent_path() / target;
        fs::path realLinkTarget = fs::weakly_canonical(target, error);
        if (error || !IsBelow(realLinkTarget, realFolder)) return EPathRefusal::LeavesThroughLink;
    }
    *resolved = std::move(lexical);
    return EPathRefusal::None;
}

void SetScriptReadFolders(std::vector<std::string> folders) {
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(folders));
    std::lock_guard lock(g_readFoldersMutex);
    g_readFolders = std::move(shared);
}

std::vector<std::string> GetScriptReadFolders() { return *ReadFolders(); }

bool IsScriptReadAllowed(std::string_view path, ECharset charset) {
    std::shared_ptr<const std::vector<std::string>> folders = ReadFolders();
    if (folders->empty()) return true;
    std::string ignored;
    const ECharset pathCharset = PathCharset(charset);
    const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    if (!absolute) return ResolveInsideFolder(path, folders->front(), pathCharset, &ignored) == EPathRefusal::None;
    for (const std::string& folder : *folders) {
        if (ResolveInsideFolder(path, folder, pathCharset, &ignored) == EPathRefusal::None) return true;
    }
    return false;
}

}  // namespace korvane
