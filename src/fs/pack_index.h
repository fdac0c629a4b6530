// Reading a pack archive's index from its bytes, in every version of the format.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fs/pack_file.h"

namespace korvane {

// The bytes an archive index is read from: an archive file, or memory.
class IPackSource {
public:
    virtual ~IPackSource() = default;
    virtual uint64_t GetSize() const = 0;
    // Reads exactly `n` bytes at `offset`. Returns true on failure (any part
    // outside the source, or a short read).
    virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

// An open file, read through CFile's own (plain-file) operations.
class CFilePackSource final : public IPackSource {
public:
    explicit CFilePackSource(CFile& file);
    uint64_t GetSize() const override { return m_size; }
    bool ReadAt(uint64_t offset, void* out, size_t n) override;

private:
    CFile& m_file;
    uint64_t m_size = 0;
};

// Bytes in memory that outlive the source.
class CMemoryPackSource final : public IPackSource {
public:
    explicit CMemoryPackSource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t GetSize() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t n) override;

private:
    std::span<const uint8_t> m_bytes;
};

// What a read found beside the entries, for tools and tests.
struct SPackIndexNotes {
    std::string error;             // why the read failed
    int version = -1;              // the header digit, once read
    uint64_t baseOffset = 0;       // where the archive starts in its file
    uint32_t outsideEntries = 0;   // entries dropped because their bytes lie outside the file
};

// Reads the archive in `source` into `archive`: its entries, each with
// `archivePath` as the file that holds it; the scrambled flag and data key.
// `archive.m_path` is left to the caller. Returns true when the source is no
// valid archive: not an archive header, an index running past the end, a
// short version-0 record, a malformed index payload. An entry whose bytes
// lie outside the file is dropped and the rest still load: its bytes could
// not be read anyway, and the intact entries of a cut-off archive stay usable.
bool ReadPackIndex(IPackSource& source, const std::string& archivePath, CPackFile::CPackFileInfo& archive,
                   SPackIndexNotes* notes = nullptr);

}  // namespace korvane
