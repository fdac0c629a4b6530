// CPackFile: a file that is either a plain file or one entry of a pack archive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fs/file.h"

namespace korvane {

// Reads one archive entry as if it were a whole file: positions, sizes and
// reads are relative to the entry. A plain file found on disk is an entry
// at offset 0 as large as the file, with no archive.
class CPackFile : public CFile {
public:
    // Where an entry lives.
    class CFileInfo {
    public:
        std::string m_archivePath;  // the file holding the entry; empty for a plain file
        uint32_t m_offset = 0;      // byte offset of the entry in that file
        uint32_t m_size = 0;        // entry size in bytes
    };

    // One loaded archive index.
    class CPackFileInfo {
    public:
        std::string m_path;  // as requested when loaded
        std::unordered_map<std::string, CFileInfo> m_entries;  // exact, case-sensitive names
        bool m_scrambled = false;  // entry data must be descrambled with m_key
        std::array<uint8_t, 20> m_key{};
    };

    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // Name resolution: `/` becomes `\`; a plain file wins; then the archives.
    bool Open(std::string_view name) override;
    // Up to the end of the entry.
    size_t Read(void* buffer, size_t n) override;
    // Origin 0 counts from the entry start and origin 2 from its end, both
    // unchecked; origin 1 that would leave the entry returns 0 and does not move.
    int Seek(int64_t offset, int origin) override;
    // Relative to the entry start; -1 when nothing is open or the stream is
    // before the entry or more than its size past its start.
    int64_t Tell() override;
    // The entry size (0 when closed).
    int64_t GetSize() override;
    // Also forgets the entry and its archive.
    int Close() override;

    // The archive the open entry came from; empty for a plain file.
    virtual const std::string& GetArchivePath() const;
    // TODO: ListEntries(archive path, list) joins here with the index loader.
    // When set, Read returns the stored bytes without descrambling.
    virtual void SetSuppressDescramble(bool suppress);
    // TODO: LoadIndex(path, isPatch) and LoadIndex(path) join here with the
    // archive format reader; until then no archive is ever found.

protected:
    // Opens `name` (already `\` separated) as a plain file. Returns true on failure.
    bool OpenPlainFile(const std::string& name);
    // The archive steps of name resolution: the root archive, then archives
    // named after leading folders, remembering names found nowhere. Returns
    // true on failure.
    bool OpenFromArchives(const std::string& name, bool hasSeparator);
    bool OpenFromRootArchive(const std::string& name);
    bool OpenFromPrefixArchives(const std::string& name);
    // Opens the entry `info` under the object path `name`: the archive file
    // as a plain file, positioned at the entry start. Returns true on failure.
    bool OpenEntry(const std::string& name, const CFileInfo& info);
    void CopyPackStateTo(CPackFile& other) const;

    // The process-wide archive cache: archive path exactly as requested →
    // loaded index. Only successful loads are cached.
    static std::shared_ptr<CPackFileInfo> FindCachedArchive(const std::string& path);
    static void CacheArchive(const std::string& path, std::shared_ptr<CPackFileInfo> archive);
    // The process-wide set of names that resolved to nothing.
    static bool IsMissingName(const std::string& name);
    static void AddMissingName(const std::string& name);

    CFileInfo m_entry;
    std::shared_ptr<CPackFileInfo> m_archive;  // none for a plain file
    bool m_suppressDescramble = false;
};

// Empties the archive cache and the missing-name cache (the `file` tag's
// clear_cache); every archive index is loaded again on next use. Entries
// already open stay readable: they hold their archive index themselves.
void ClearFileCaches();

// Whether `name` (`\` separated) is in the missing-name cache.
bool IsKnownMissingName(std::string_view name);

}  // namespace korvane
