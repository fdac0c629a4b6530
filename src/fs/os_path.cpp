// Engine paths at the operating-system boundary: separators, character set and letter case.
#include "fs/os_path.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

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

// A folder's entry names as read at one moment.
struct SListing {
    SFolderStamp stamp;
    // Whether the listing may be reused while the stamp stays the same. A
    // change within the timestamp granularity of the folder's file system
    // can leave the stamp as it was, so a listing is reusable only once its
    // folder's time lies safely before the moment it was read.
    bool reusable = false;
    std::unordered_set<std::string> names;
    std::map<std::string, std::string> byLowerCase;  // lower-cased → smallest actual name in byte order

    // The name `name` reaches in this folder: itself when present, else the
    // entry equal to it ignoring ASCII case; none when neither is there.
    const std::string* Find(const std::string& name) const {
        if (auto exact = names.find(name); exact != names.end()) return &*exact;
        auto folded = byLowerCase.find(AsciiLowerText(name));
        return folded == byLowerCase.end() ? nullptr : &folded->second;
    }
};

// Two seconds is the coarsest timestamp step among common file systems (FAT).
constexpr int64_t kTimestampGranularityNs = 2'000'000'000;

// Folder listings, kept while the folder stays the same one with the same
// modification time: every name served from a pack archive misses as a plain
// file first, and proving the miss from a kept listing costs one stat of the
// folder instead of failed opens and a listing each time.
class CListingCache {
public:
    // The listing as it is now: reused when the folder is unchanged, else
    // read again. An empty listing for a folder that does not exist; none
    // when the folder cannot be listed (its names are then unknown).
    std::shared_ptr<const SListing> Current(const fs::path& folder) {
        std::optional<SFolderStamp> stamp = ReadFolderStamp(folder);
        if (!stamp) return std::make_shared<const SListing>();
        {
            std::lock_guard lock(m_mutex);
            auto it = m_listings.find(folder.native());
            if (it != m_listings.end() && it->second->reusable && it->second->stamp == *stamp) return it->second;
        }
        return Refresh(folder);
    }

    // The listing kept for `folder`, unchecked, or read now when none is
    // kept. Only good for a guess that a fresh listing then confirms.
    std::shared_ptr<const SListing> Kept(const fs::path& folder) {
        {
            std::lock_guard lock(m_mutex);
            auto it = m_listings.find(folder.native());
            if (it != m_listings.end()) return it->second;
        }
        return Refresh(folder);
    }

private:
    static constexpr size_t kMaxFolders = 4096;  // a bound on memory: past it the cache starts over

    std::shared_ptr<const SListing> Refresh(const fs::path& folder) {
        std::shared_ptr<const SListing> listing = Read(folder);
        if (!listing) return nullptr;
        std::lock_guard lock(m_mutex);
        if (m_listings.size() >= kMaxFolders && !m_listings.count(folder.native())) m_listings.clear();
        m_listings[folder.native()] = listing;
        return listing;
    }

    // The stamp is taken before the names: a change while listing then
    // shows as a new stamp next time, never as a kept stale listing.
    static std::shared_ptr<const SListing> Read(const fs::path& folder) {
        auto listing = std::make_shared<SListing>();
        const int64_t readAt = WallClockNs();
        std::optional<SFolderStamp> stamp = ReadFolderStamp(folder);
        if (!stamp) return listing;
        listing->stamp = *stamp;
        listing->reusable = stamp->modifiedNs < readAt - kTimestampGranularityNs;
        std::error_code error;
        fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::string candidate = it->path().filename().native();
            auto [entry, added] = listing->byLowerCase.emplace(AsciiLowerText(candidate), candidate);
            if (!added && candidate < entry->second) entry->second = candidate;
            listing->names.insert(std::move(candidate));
        }
        if (error) return nullptr;
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const SListing>> m_listings;
};

CListingCache& Listings() {
    static CListingCache cache;
    return cache;
}

// Walks the relative path `osPath` through folder listings, each component
// as written or else ignoring case, the way an open then resolves it.
// Returns true when some component is in no listing; none when a listing
// is unavailable or the path holds a step the walk does not follow.
template <typename TLookup>
std::optional<bool> WalkMisses(const fs::path& osPath, TLookup lookup) {
    fs::path current;
    for (const fs::path& part : osPath) {
        const std::string& name = part.native();
        if (name.empty() || name == "..") return std::nullopt;
        if (name == ".") continue;
        std::shared_ptr<const SListing> listing = lookup(current);
        if (!listing) return std::nullopt;
        const std::string* found = listing->Find(name);
        if (!found) return true;
        current /= *found;
    }
    return false;
}

// Whether no file can answer to `osPath`, neither as written nor ignoring
// case. Game files are named relative to the game folder; absolute paths
// (save folders, tools) are left to the open, which avoids listing system
// folders. Kept listings answer a path that is present at no cost; a miss
// is confirmed against current listings, so a file created since is found.
bool IsCertainlyAbsent(const fs::path& osPath) {
    if (osPath.has_root_path()) return false;
    CListingCache& listings = Listings();
    std::optional<bool> kept = WalkMisses(osPath, [&](const fs::path& folder) { return listings.Kept(folder); });
    if (kept != true) return false;
    std::optional<bool> current = WalkMisses(osPath, [&](const fs::path& folder) { return listings.Current(folder); });
    return current == true;
}

std::FILE* OpenStream(const fs::path& path) {
    std::error_code error;
    // Reading a directory "opens" on POSIX but is no file to a game.
    if (fs::is_directory(path, error)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

// Opens `osPath` with `open`: as written first, then ignoring case.
template <typename TOpen>
auto OpenEitherCase(const fs::path& osPath, TOpen open, fs::path* resolved) -> decltype(open(osPath)) {
    if (osPath.empty() || IsCertainlyAbsent(osPath)) return nullptr;
    fs::path opened = osPath;
    auto file = open(opened);
    // Games made on Windows mix the case of their file names freely.
    if (!file && ResolveIgnoringCase(osPath, &opened) && opened != osPath) file = open(opened);
    if (file && resolved) *resolved = opened;
    return file;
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
        std::shared_ptr<const SListing> listing = Listings().Current(current);
        const std::string* match = listing ? listing->Find(name) : nullptr;
        if (!match) return false;
        current /= *match;
    }
    if (resolved) *resolved = current;
    return true;
}

std::FILE* OpenForReading(std::string_view enginePath, ECharset charset, fs::path* resolved) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath) return nullptr;
    return OpenEitherCase(*osPath, OpenStream, resolved);
}

std::shared_ptr<COsFile> OpenOsFile(std::string_view enginePath, ECharset charset) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath) return nullptr;
    return OpenEitherCase(*osPath, COsFile::Open, nullptr);
}

}  // namespace korvane
