// CPackFile: a file that is either a plain file or one entry of a pack archive.
#include "fs/pack_file.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

#include "fs/os_path.h"
#include "fs/pack_index.h"
#include "fs/pack_patch_scan.h"
#include "fs/pack_scramble.h"
#include "fs/root_pack.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// The caches are process-wide. Loader threads open files while the main
// thread does, so every touch of them is locked; the lock is held only for
// the map operation, never across disk access.
struct SFileCaches {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<CPackFile::CPackFileInfo>> archives;
    std::unordered_set<std::string> missingNames;
};

SFileCaches& Caches() {
    static SFileCaches caches;
    return caches;
}

// An archive index read through the descriptor its entries are read through
// later, so index and entries come from the same file even if it is replaced.
class COsFilePackSource final : public IPackSource {
public:
    explicit COsFilePackSource(const COsFile& file) : m_file(file) {}
    uint64_t GetSize() const override { return m_file.GetSize(); }
    bool ReadAt(uint64_t offset, void* out, size_t n) override {
        if (offset > m_file.GetSize() || n > m_file.GetSize() - offset) return true;
        return m_file.ReadAt(offset, out, n) != n;
    }

private:
    const COsFile& m_file;
};

}  // namespace

void CPackFile::CFileInfo::Serialize(CSerializer& serializer) const {
    serializer.WriteField(1, m_archivePath);
    serializer.WriteField(2, m_offset);
    serializer.WriteField(3, m_size);
}

// Archive tools number these fields differently; their order is what they
// share.
void CPackFile::CFileInfo::Deserialize(CSerializer& serializer) {
    // A fixed array: an index holds one of these per entry, and a vector
    // per entry would cost an allocation each.
    uint32_t numbers[3] = {};
    const size_t count = serializer.FieldNumbersByPosition(numbers);
    if (count > 0) serializer.ReadField(numbers[0], m_archivePath);
    if (count > 1) serializer.ReadField(numbers[1], m_offset);
    if (count > 2) serializer.ReadField(numbers[2], m_size);
}

std::unique_ptr<CFile> CPackFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CPackFile>();
    if (copyState) CopyPackStateTo(*copy);
    return copy;
}

void CPackFile::CopyPackStateTo(CPackFile& other) const {
    CopyStateTo(other);
    other.m_entry = m_entry;
    other.m_archive = m_archive;
    other.m_cursor = m_cursor;
    other.m_suppressDescramble = m_suppressDescramble;
}

bool CPackFile::Open(std::string_view name) {
    Close();
    std::string path(name);
    // No trail byte of any engine character set is `/`, so every one is a separator.
    std::replace(path.begin(), path.end(), '/', '\\');
    bool hasSeparator = false;
    for (size_t pos = 0; pos < path.size() && !hasSeparator;) {
        size_t length = CharLength(path, pos, m_charset);
        hasSeparator = length == 1 && path[pos] == '\\';
        pos += length;
    }
    if (!OpenPlainFile(path)) return false;
    return OpenFromArchives(path, hasSeparator);
}

bool CPackFile::OpenPlainFile(const std::string& name) {
    std::shared_ptr<COsFile> file = OpenOsFile(name, m_charset);
    if (!file) return true;
    // Entry sizes are 32-bit like the archive format's; a larger plain file
    // reads as its first 4 GiB - 1 bytes.
    const uint64_t size = std::min<uint64_t>(file->GetSize(), std::numeric_limits<uint32_t>::max());
    Start(name, CFileInfo{std::string(), 0, uint32_t(size)}, std::move(file));
    m_archive.reset();
    return false;
}

void CPackFile::Start(const std::string& name, const CFileInfo& entry, std::shared_ptr<COsFile> file) {
    m_path = name;
    m_entry = entry;
    m_cursor = std::make_shared<SCursor>(SCursor{std::move(file), int64_t(entry.m_offset)});
}

bool CPackFile::OpenFromArchives(const std::string& name, bool hasSeparator) {
    if (!OpenFromRootArchive(name)) return false;
    // Archives named after folders need a folder in the name.
    if (!hasSeparator) return true;
    if (IsMissingName(name)) return true;
    if (!OpenFromPrefixArchives(name)) return false;
    AddMissingName(name);
    return true;
}

bool CPackFile::OpenFromRootArchive(const std::string& name) {
    return OpenFromArchive(LoadIndex(GetRootPackPath()), name, name);
}

// Every prefix c1\...\ck (k < n) of the components c1..cn of `name` may be
// an archive, named P or P + ".pfs", holding the rest of the name. The
// archives already in the cache are tried for every prefix before any is
// loaded, so a name served by a loaded archive costs no disk access.
bool CPackFile::OpenFromPrefixArchives(const std::string& name) {
    std::vector<size_t> separators;
    for (size_t pos = 0; pos < name.size();) {
        size_t length = CharLength(name, pos, m_charset);
        if (length == 1 && name[pos] == '\\') separators.push_back(pos);
        pos += length;
    }
    for (size_t at : separators) {
        std::string prefix = name.substr(0, at);
        std::shared_ptr<CPackFileInfo> archive = FindCachedArchive(prefix);
        if (!archive) archive = FindCachedArchive(prefix + ".pfs");
        if (!OpenFromArchive(archive, name.substr(at + 1), name)) return false;
    }
    for (size_t at : separators) {
        std::string prefix = name.substr(0, at);
        std::shared_ptr<CPackFileInfo> archive = LoadIndex(prefix);
        if (!archive) archive = LoadIndex(prefix + ".pfs");
        if (!OpenFromArchive(archive, name.substr(at + 1), name)) return false;
    }
    return true;
}

bool CPackFile::OpenFromArchive(const std::shared_ptr<CPackFileInfo>& archive, const std::string& rest,
                                const std::string& name) {
    if (!archive) return true;
    auto it = archive->m_entries.find(rest);
    if (it == archive->m_entries.end()) return true;
    return OpenEntry(name, it->second, archive);
}

bool CPackFile::OpenArchiveEntry(const std::shared_ptr<CPackFileInfo>& archive, const std::string& name) {
    Close();
    return OpenFromArchive(archive, name, name);
}

bool CPackFile::OpenEntry(const std::string& name, const CFileInfo& info,
                          const std::shared_ptr<CPackFileInfo>& archive) {
    Close();
    // A patched entry lives in the patch file, whose own index holds the key
    // its bytes are scrambled with.
    std::shared_ptr<CPackFileInfo> holder = archive;
    if (archive && info.m_archivePath != archive->m_path) {
        auto patch = archive->m_patches.find(info.m_archivePath);
        holder = patch == archive->m_patches.end() ? nullptr : patch->second;
    }
    if (!holder) return true;  // never read bytes without knowing how they are scrambled
    // A loaded archive keeps its file open for all its entries.
    std::shared_ptr<COsFile> file = holder->m_file ? holder->m_file : OpenOsFile(info.m_archivePath, m_charset);
    if (!file) return true;
    Start(name, info, std::move(file));
    m_archive = std::move(holder);
    return false;
}

size_t CPackFile::Read(void* buffer, size_t n) {
    int64_t position = Tell();
    if (position < 0 || !buffer || n == 0) return 0;
    uint64_t left = uint64_t(m_entry.m_size) - uint64_t(position);
    size_t count = m_cursor->file->ReadAt(uint64_t(m_cursor->position), buffer, size_t(std::min<uint64_t>(n, left)));
    m_cursor->position += int64_t(count);
    if (count > 0 && m_archive && m_archive->m_scrambled && !m_suppressDescramble) {
        XorWithKey(std::span<uint8_t>(static_cast<uint8_t*>(buffer), count), m_archive->m_key, uint64_t(position));
    }
    return count;
}

int CPackFile::Seek(int64_t offset, int origin) {
    if (!m_cursor) return -1;
    int64_t start = m_entry.m_offset;
    int64_t end = start + int64_t(m_entry.m_size);
    // Both bounds are below 2^33, so only a huge positive offset can overflow
    // a sum; it lies beyond any file position anyway.
    bool huge = offset > std::numeric_limits<int64_t>::max() - end;
    // Like a stream, the position may pass the end of the file but never
    // go before its start.
    auto moveTo = [this](int64_t target) {
        if (target < 0) return -1;
        m_cursor->position = target;
        return 0;
    };
    switch (origin) {
    case kSeekSet: return huge ? -1 : moveTo(start + offset);
    case kSeekEnd: return huge ? -1 : moveTo(end + offset);
    case kSeekCurrent: {
        int64_t current = m_cursor->position;
        // Compared as distances so that no sum can overflow.
        if (offset < start - current || offset > end - current) return 0;
        return moveTo(current + offset);
    }
    default: return -1;
    }
}

int64_t CPackFile::Tell() {
    if (!m_cursor) return -1;
    int64_t relative = m_cursor->position - int64_t(m_entry.m_offset);
    if (relative < 0 || relative > int64_t(m_entry.m_size)) return -1;
    return relative;
}

int64_t CPackFile::GetSize() { return m_entry.m_size; }

int CPackFile::Close() {
    const bool wasOpen = m_cursor != nullptr;
    m_cursor.reset();
    m_entry = CFileInfo();
    m_archive.reset();
    m_path.clear();
    CFile::Close();
    return wasOpen ? 0 : -1;
}

const std::string& CPackFile::GetArchivePath() const { return m_entry.m_archivePath; }

void CPackFile::SetSuppressDescramble(bool suppress) { m_suppressDescramble = suppress; }

bool CPackFile::ListEntries(const std::string& archivePath, std::vector<std::string>* names) {
    std::shared_ptr<CPackFileInfo> archive = LoadIndex(archivePath);
    if (!archive) return true;
    names->reserve(names->size() + archive->m_entries.size());
    for (const auto& entry : archive->m_entries) names->push_back(entry.first);
    return false;
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::LoadIndex(const std::string& path) {
    return LoadIndex(path, false);
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::LoadIndex(const std::string& path, bool isPatch) {
    if (std::shared_ptr<CPackFileInfo> cached = FindCachedArchive(path)) return cached;
    std::shared_ptr<CPackFileInfo> archive = ReadArchive(path);
    if (!archive) return nullptr;
    if (!isPatch) MergePatches(*archive);
    // Two threads may load one archive at once; both results are equal and
    // the later simply replaces the earlier.
    CacheArchive(path, archive);
    return archive;
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::ReadArchive(const std::string& path) {
    std::shared_ptr<COsFile> file = OpenOsFile(path, m_charset);
    if (!file) return nullptr;
    auto archive = std::make_shared<CPackFileInfo>();
    archive->m_path = path;
    COsFilePackSource source(*file);
    if (ReadPackIndex(source, path, *archive)) return nullptr;
    archive->m_file = std::move(file);
    return archive;
}

// Every number is tried (gaps are normal: patches get withdrawn); a later
// patch replaces what an earlier one set. Numbers whose file cannot be in the
// archive's folder are skipped without touching the disk.
void CPackFile::MergePatches(CPackFileInfo& archive) {
    for (int number : PatchCandidates(archive.m_path, m_charset, kPatchCount)) {
        std::shared_ptr<CPackFileInfo> patch = LoadIndex(PatchPath(archive.m_path, number), true);
        if (!patch) continue;
        for (const auto& [name, info] : patch->m_entries) archive.m_entries.insert_or_assign(name, info);
        archive.m_patches.insert_or_assign(patch->m_path, patch);
    }
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::FindCachedArchive(const std::string& path) {
    SFileCaches& caches = Caches();
    std::lock_guard lock(caches.mutex);
    auto it = caches.archives.find(path);
    return it == caches.archives.end() ? nullptr : it->second;
}

void CPackFile::CacheArchive(const std::string& path, std::shared_ptr<CPackFileInfo> archive) {
    SFileCaches& caches = Caches();
    std::lock_guard lock(caches.mutex);
    caches.archives[path] = std::move(archive);
}

bool CPackFile::IsMissingName(const std::string& name) { return IsKnownMissingName(name); }

void CPackFile::AddMissingName(const std::string& name) {
    SFileCaches& caches = Caches();
    std::lock_guard lock(caches.mutex);
    caches.missingNames.insert(name);
}

void ClearFileCaches() {
    SFileCaches& caches = Caches();
    decltype(caches.archives) archives;
    decltype(caches.missingNames) missingNames;
    {
        std::lock_guard lock(caches.mutex);
        archives.swap(caches.archives);
        missingNames.swap(caches.missingNames);
    }
    // Large indexes are freed here, outside the lock, unless open entries
    // still hold them.
}

bool IsKnownMissingName(std::string_view name) {
    SFileCaches& caches = Caches();
    std::lock_guard lock(caches.mutex);
    return caches.missingNames.count(std::string(name)) != 0;
}

}  // namespace korvane
