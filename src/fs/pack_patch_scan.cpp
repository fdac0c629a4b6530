// Finding the numbered patch files of a pack archive without trying every number on disk.
#include "fs/pack_patch_scan.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "fs/os_path.h"

namespace korvane {

namespace {

namespace fsys = std::filesystem;

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

std::vector<int> AllNumbers(int count) {
    std::vector<int> numbers(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) numbers[size_t(i)] = i;
    return numbers;
}

}  // namespace

std::string PatchPath(const std::string& archivePath, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), ".%03d", number);
    return archivePath + suffix;
}

std::vector<int> PatchCandidates(const std::string& archivePath, ECharset charset, int count) {
    // The digits hold no separator, so every patch shares this folder.
    std::optional<fsys::path> first = ToOsPath(PatchPath(archivePath, 0), charset);
    if (!first || first->empty()) return {};  // no open of these names can succeed
    fsys::path folder;
    if (!ResolveIgnoringCase(first->parent_path(), &folder)) return {};

    std::unordered_set<std::string> present;
    std::error_code error;
    fsys::directory_iterator it(folder.empty() ? fsys::path(".") : folder, error);
    for (; !error && it != fsys::directory_iterator(); it.increment(error)) {
        present.insert(AsciiLower(it->path().filename().native()));
    }
    if (error) return AllNumbers(count);

    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
        std::optional<fsys::path> patch = ToOsPath(PatchPath(archivePath, i), charset);
        if (patch && present.count(AsciiLower(patch->filename().native())) != 0) numbers.push_back(i);
    }
    return numbers;
}

}  // namespace korvane
