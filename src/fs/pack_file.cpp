// CPackFile: a file that is either a plain file or one entry of a pack archive.
#include "fs/pack_file.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_set>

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

}  // namespace

std::unique_ptr<CFile> CPackFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CPackFile>();
    if (copyState) CopyPackStateTo(*copy);
    return copy;
}

void CPackFile::CopyPackStateTo(CPackFile& other) const {
    CopyStateTo(other);
    other.m_entry = m_entry;
    other.m_archive = m_archive;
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
    if (CFile::Open(name)) return true;
    int64_t size = CFile::GetSize();
    if (size < 0) {
        Close();
        return true;
    }
    // Entry sizes are 32-bit like the archive format's; a larger plain file
    // reads as its first 4 GiB - 1 bytes.
    m_entry = CFileInfo{std::string(), 0, uint32_t(std::min<int64_t>(size, std::numeric_limits<uint32_t>::max()))};
    m_archive.reset();
    return false;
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

// TODO: look the name up in the root pack's index (with its patches merged)
// once the archive format reader exists; until then nothing is found there.
bool CPackFile::OpenFromRootArchive(const std::string&) { return true; }

// TODO: try the archives named after the leading folders of the name (first
// those already cached, then loading them, each as P and as P + ".pfs") once
// the archive format reader exists; until then nothing is found there.
bool CPackFile::OpenFromPrefixArchives(const std::string&) { return true; }

bool CPackFile::OpenEntry(const std::string& name, const CFileInfo& info) {
    Close();
    // A patched entry lives in the patch file, whose own index holds the key
    // its bytes are scrambled with.
    std::shared_ptr<CPackFileInfo> archive = FindCachedArchive(info.m_archivePath);
    if (CFile::Open(info.m_archivePath)) return true;
    if (CFile::Seek(info.m_offset, kSeekSet) != 0) {
        Close();
        return true;
    }
    m_path = name;
    m_entry = info;
    m_archive = std::move(archive);
    return false;
}

size_t CPackFile::Read(void* buffer, size_t n) {
    int64_t position = Tell();
    if (position < 0) return 0;
    uint64_t left = uint64_t(m_entry.m_size) - uint64_t(position);
    // TODO: descramble with the archive key when m_archive->m_scrambled and
    // not m_suppressDescramble, once scrambled archives can be loaded.
    return CFile::Read(buffer, size_t(std::min<uint64_t>(n, left)));
}

int CPackFile::Seek(int64_t offset, int origin) {
    if (!IsOpen()) return -1;
    int64_t start = m_entry.m_offset;
    int64_t end = start + int64_t(m_entry.m_size);
    // Both bounds are below 2^33, so only a huge positive offset can overflow
    // a sum; it lies beyond any stream position anyway.
    bool huge = offset > std::numeric_limits<int64_t>::max() - end;
    switch (origin) {
    case kSeekSet: return huge ? -1 : CFile::Seek(start + offset, kSeekSet);
    case kSeekEnd: return huge ? -1 : CFile::Seek(end + offset, kSeekSet);
    case kSeekCurrent: {
        int64_t current = CFile::Tell();
        if (current < 0) return -1;
        // Compared as distances so that no sum can overflow.
        if (offset < start - current || offset > end - current) return 0;
        return CFile::Seek(current + offset, kSeekSet);
    }
    default: return -1;
    }
}

int64_t CPackFile::Tell() {
    int64_t position = CFile::Tell();
    if (position < 0) return -1;
    int64_t relative = position - int64_t(m_entry.m_offset);
    if (relative < 0 || relative > int64_t(m_entry.m_size)) return -1;
    return relative;
}

int64_t CPackFile::GetSize() { return m_entry.m_size; }

int CPackFile::Close() {
    m_entry = CFileInfo();
    m_archive.reset();
    return CFile::Close();
}

const std::string& CPackFile::GetArchivePath() const { return m_entry.m_archivePath; }

void CPackFile::SetSuppressDescramble(bool suppress) { m_suppressDescramble = suppress; }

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
    std::lock_guard lock(caches.mutex);
    caches.archives.clear();
    caches.missingNames.clear();
}

bool IsKnownMissingName(std::string_view name) {
    SFileCaches& caches = Caches();
    std::lock_guard lock(caches.mutex);
    return caches.missingNames.count(std::string(name)) != 0;
}

}  // namespace korvane
