// Files read at offsets through one shared descriptor, and folder stamps:
// the operating-system calls the file layer needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace korvane {

// A regular file opened once for reading and read at explicit offsets, so
// that any number of readers (every open entry of a pack archive, on any
// thread) share it without moving a common position. Shared ownership: the
// descriptor closes when the last holder drops it, so an entry opened before
// the archive cache is cleared keeps reading the file it was opened from.
class COsFile {
public:
    // Opens `osPath` for reading. None when it cannot be opened or is a
    // directory (a directory opens on POSIX but is no file to a game).
    static std::shared_ptr<COsFile> Open(const std::filesystem::path& osPath);

    ~COsFile();
    COsFile(const COsFile&) = delete;
    COsFile& operator=(const COsFile&) = delete;

    // The size when opened, in bytes.
    uint64_t GetSize() const { return m_size; }
    // Reads up to `n` bytes at `offset`; fewer at the end of the file or on
    // a read error. Never touches a shared position.
    size_t ReadAt(uint64_t offset, void* out, size_t n) const;

private:
    struct SHandle;
    explicit COsFile(std::unique_ptr<SHandle> handle, uint64_t size);

    std::unique_ptr<SHandle> m_handle;
    uint64_t m_size = 0;
};

// What identifies a folder's listing: which folder it is and when its entries
// last changed.
struct SFolderStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;  // last change of the entry list, ns since 1970 (UTC)
    bool operator==(const SFolderStamp&) const = default;
};

// The stamp of the folder at `osPath` (following links); none when it is
// missing or no folder.
std::optional<SFolderStamp> ReadFolderStamp(const std::filesystem::path& osPath);

// The wall clock in the unit of SFolderStamp::modifiedNs.
int64_t WallClockNs();

}  // namespace korvane
