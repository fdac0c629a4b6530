// Engine paths at the operating-system boundary: separators, character set and letter case.
#include "fs/os_path.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "fs/encoding.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool Exists(const fs::path& path) {
    std::error_code error;
    // symlink_status: a link counts as present even when it dangles, so it
    // is never swapped for a differently cased sibling.
    return fs::exists(fs::symlink_status(path, error));
}

std::string AsciiLowerText(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

// Directory listings by lower-cased name, kept while the directory's
// modification time stays the same: every name served from a pack archive
// misses as a plain file first, and listing the game folder on each miss
// would cost more than reading the entry.
class CListingCache {
public:
    // The entry of `directory` equal to `name` ignoring ASCII case; the
    // smallest in byte order wins so the choice does not depend on
    // directory order.
    std::optional<std::string> Find(const fs::path& directory, const std::string& name) {
        fs::path folder = directory.empty() ? fs::path(".") : directory;
        std::error_code error;
        fs::file_time_type modified = fs::last_write_time(folder, error);
        if (error) return std::nullopt;
        std::lock_guard lock(m_mutex);
        if (m_listings.size() >= kMaxFolders && !m_listings.count(folder.native())) m_listings.clear();
        SListing& listing = m_listings[folder.native()];
        if (!listing.valid || listing.modified != modified) listing = Read(folder, modified);
        auto found = listing.names.find(AsciiLowerText(name));
        if (found == listing.names.end()) return std::nullopt;
        return found->second;
    }

private:
    struct SListing {
        bool valid = false;
        fs::file_time_type modified;
        std::map<std::string, std::string> names;  // lower-cased → actual
    };
    static constexpr size_t kMaxFolders = 4096;  // a bound on memory: past it the cache starts over

    static SListing Read(const fs::path& folder, fs::file_time_type modified) {
        SListing listing;
        listing.valid = true;
        listing.modified = modified;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::string candidate = it->path().filename().native();
            auto [entry, added] = listing.names.emplace(AsciiLowerText(candidate), candidate);
            if (!added && candidate < entry->second) entry->second = candidate;
        }
        return listing;
    }

    std::mutex m_mutex;
    std::map<std::string, SListing> m_listings;
};

std::optional<std::string> FindEntryIgnoringCase(const fs::path& directory, const std::string& name) {
    static CListingCache cache;
    return cache.Find(directory, name);
}

std::FILE* OpenFile(const fs::path& path) {
    std::error_code error;
    // Reading a directory "opens" on POSIX but is no file to a game.
    if (fs::is_directory(path, error)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

}  // namespace

std::optional<fs::path> ToOsPath(std::string_view enginePath, ECharset charset) {
    if (enginePath.find('\0') != std::string_view::npos) return std::nullopt;
    // Non-UTF-8 paths are code page 932 bytes, so their trail bytes follow
    // the Shift_JIS rule even when the engine text is EUC-JP.
    ECharset pathCharset = charset == ECharset::Utf8 ? ECharset::Utf8 : ECharset::ShiftJis;
    std::string bytes(enginePath);
    for (size_t pos = 0; pos < bytes.size();) {
        size_t length = CharLength(bytes, pos, pathCharset);
        if (length == 1 && bytes[pos] == '\\') bytes[pos] = '/';
        pos += length;
    }
    if (pathCharset != ECharset::Utf8) bytes = Cp932ToUtf8(bytes);
    return fs::path(std::move(bytes));
}

bool ResolveIgnoringCase(const fs::path& osPath, fs::path* resolved) {
    fs::path current = osPath.root_path();
    for (const fs::path& part : osPath.relative_path()) {
        const std::string& name = part.native();
        if (name.empty()) return false;  // a trailing separator names no file
        if (name == "." || name == ".." || Exists(current / part)) {
            current /= part;
            continue;
        }
        std::optional<std::string> match = FindEntryIgnoringCase(current, name);
        if (!match) return false;
        current /= *match;
    }
    if (resolved) *resolved = current;
    return true;
}

std::FILE* OpenForReading(std::string_view enginePath, ECharset charset, fs::path* resolved) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath || osPath->empty()) return nullptr;
    fs::path opened = *osPath;
    std::FILE* file = OpenFile(opened);
    // Games made on Windows mix the case of their file names freely.
    if (!file && ResolveIgnoringCase(*osPath, &opened) && opened != *osPath) file = OpenFile(opened);
    if (file && resolved) *resolved = opened;
    return file;
}

}  // namespace korvane
