// CPackFile: a file that is either a plain file or one entry of a pack archive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fs/file.h"
#include "platform/os_file.h"
#include "save/serializable.h"

namespace korvane {

// Reads one archive entry as if it were a whole file: positions, sizes and
// reads are relative to the entry. A plain file found on disk is an entry
// at offset 0 as large as the file, with no archive.
class CPackFile : public CFile {
public:
    // Where an entry lives. Its save form is the archive path (text), the
    // offset and the size (32-bit each), written as fields 1, 2 and 3; a
    // reader takes the first three fields in position order whatever their
    // numbers, because archive tools number them differently.
    class CFileInfo : public ISerializable {
    public:
        CFileInfo() = default;
        CFileInfo(std::string archivePath, uint32_t offset, uint32_t size)
            : m_archivePath(std::move(archivePath)), m_offset(offset), m_size(size) {}

        void Serialize(CSerializer& serializer) const override;
        void Deserialize(CSerializer& serializer) override;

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
        // The patches merged into this archive, by path. A patched entry is
        // descrambled with its patch's key; holding the patches here keeps
        // that key at hand even when clear_cache drops them from the cache.
        std::unordered_map<std::string, std::shared_ptr<CPackFileInfo>> m_patches;
        // The archive file the index was read from, kept open for its
        // entries; none for an index made in memory (its entries then open
        // the file by path). Set before the index is shared, never after.
        std::shared_ptr<COsFile> m_file;
    };

    // Patch archives are the archive path + ".000" to ".999".
    static constexpr int kPatchCount = 1000;

    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // Name resolution: `/` becomes `\`; a plain file wins; then the root
    // archive, then the archives named after leading folders.
    bool Open(std::string_view name) override;
    // Up to the end of the entry; descrambled when the entry's archive is
    // scrambled and descrambling is not suppressed.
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
    // Loads the archive at `archivePath` (with its patches) and appends the
    // names of all its entries, in no particular order. Returns true when the
    // archive cannot be loaded.
    virtual bool ListEntries(const std::string& archivePath, std::vector<std::string>* names);
    // When set, Read returns the stored bytes without descrambling.
    virtual void SetSuppressDescramble(bool suppress);
    // The index of the archive at `path` (opened as a plain file, with this
    // object's character set): from the archive cache, or read and then
    // cached. Unless `isPatch`, the patches path.000 to path.999 are merged
    // in first, higher numbers last. None when the file is missing or is no
    // valid archive; a failed load is not cached.
    virtual std::shared_ptr<CPackFileInfo> LoadIndex(const std::string& path, bool isPatch);
    virtual std::shared_ptr<CPackFileInfo> LoadIndex(const std::string& path);

    // Opens the entry `name` of a loaded archive directly, without trying a
    // plain file or any other archive (for tools). Returns true on failure.
    bool OpenArchiveEntry(const std::shared_ptr<CPackFileInfo>& archive, const std::string& name);

protected:
    // Opens `name` (already `\` separated) as a plain file. Returns true on failure.
    bool OpenPlainFile(const std::string& name);
    // The archive steps of name resolution: the root archive, then archives
    // named after leading folders, remembering names found nowhere. Returns
    // true on failure.
    bool OpenFromArchives(const std::string& name, bool hasSeparator);
    bool OpenFromRootArchive(const std::string& name);
    bool OpenFromPrefixArchives(const std::string& name);
    // Looks `rest` up in `archive` and opens it under `name`. Returns true
    // on failure (no archive, no such entry, or the archive file is gone).
    bool OpenFromArchive(const std::shared_ptr<CPackFileInfo>& archive, const std::string& rest,
                         const std::string& name);
    // Opens the entry `info` listed by `archive` under the object path
    // `name`: the file holding it (the archive's own, or one of its patches)
    // as a plain file, positioned at the entry start, descrambled with that
    // file's key. Returns true on failure.
    bool OpenEntry(const std::string& name, const CFileInfo& info, const std::shared_ptr<CPackFileInfo>& archive);
    void CopyPackStateTo(CPackFile& other) const;

    // The process-wide archive cache: archive path exactly as requested →
    // loaded index. Only successful loads are cached.
    static std::shared_ptr<CPackFileInfo> FindCachedArchive(const std::string& path);
    static void CacheArchive(const std::string& path, std::shared_ptr<CPackFileInfo> archive);
    // The process-wide set of names that resolved to nothing.
    static bool IsMissingName(const std::string& name);
    static void AddMissingName(const std::string& name);

    // Where reads continue: the file holding the entry and the absolute
    // position in it, shared between Clone(true) copies as CFile shares its
    // stream. Reads go to the file at the position, so entries of one
    // archive share its descriptor without seeking it.
    struct SCursor {
        std::shared_ptr<COsFile> file;
        int64_t position = 0;
    };

    CFileInfo m_entry;
    std::shared_ptr<CPackFileInfo> m_archive;  // holds m_entry's bytes; none for a plain file
    std::shared_ptr<SCursor> m_cursor;         // none when closed
    bool m_suppressDescramble = false;

private:
    void Start(const std::string& name, const CFileInfo& entry, std::shared_ptr<COsFile> file);
    std::shared_ptr<CPackFileInfo> ReadArchive(const std::string& path);
    void MergePatches(CPackFileInfo& archive);
};

// Empties the archive cache and the missing-name cache (the `file` tag's
// clear_cache); every archive index is loaded again on next use. Entries
// already open stay readable: they hold their archive index themselves.
void ClearFileCaches();

// Whether `name` (`\` separated) is in the missing-name cache.
bool IsKnownMissingName(std::string_view name);

}  // namespace korvane
