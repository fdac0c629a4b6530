// The scenario files of the game the tool's process is set up for.
#include "game_scripts.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fs/encoding.h"
#include "fs/pack_file.h"
#include "fs/root_pack.h"

namespace korvane {

namespace {

namespace fsys = std::filesystem;

constexpr std::string_view kScriptExtension = ".iet";

bool HasScriptExtension(std::string_view name) {
    if (name.size() < kScriptExtension.size()) return false;
    std::string_view tail = name.substr(name.size() - kScriptExtension.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kScriptExtension[i]) return false;
    }
    return true;
}

// Every ".iet" file below the game folder (the current directory), named as
// scripts name them: relative, `\` separated, engine text. Unreadable
// folders are skipped rather than ending the walk.
void AddFolderScripts(std::set<std::string>& names) {
    std::error_code error;
    fsys::path root = fsys::current_path(error);
    if (error) return;
    fsys::recursive_directory_iterator it(root, fsys::directory_options::skip_permission_denied, error);
    for (; !error && it != fsys::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string relative = it->path().lexically_relative(root).generic_string();
        if (!HasScriptExtension(relative)) continue;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        names.insert(FromUtf8(relative));  // disk names are UTF-8
    }
}

// Every ".iet" entry of the root pack, when the root pack is an archive.
void AddPackScripts(std::set<std::string>& names) {
    CPackFile pack;
    const std::string archive = GetRootPackPath();
    if (!pack.LoadIndex(archive)) return;
    std::vector<std::string> entries;
    if (pack.ListEntries(archive, &entries)) return;
    for (std::string& entry : entries) {
        if (HasScriptExtension(entry)) names.insert(std::move(entry));
    }
}

}  // namespace

std::set<std::string> GameScriptNames() {
    std::set<std::string> names;
    AddFolderScripts(names);
    AddPackScripts(names);
    return names;
}

}  // namespace korvane
