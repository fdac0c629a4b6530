// Reading a pack archive's index from its bytes, in every version of the format.
#include "fs/pack_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "fs/pack_index_key.h"
#include "fs/pack_scramble.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// All integers of the format are little-endian and unsigned 32-bit.
constexpr uint64_t kHeaderSize = 7;         // 'p', 'f', the version digit, then a 32-bit count or length
constexpr uint64_t kMzBaseOffsetAt = 0x1C;  // a reserved word of the executable header
constexpr size_t kV0NameSize = 260;         // zero-terminated inside the field
constexpr size_t kV0RecordSize = kV0NameSize + 8;  // the name, the offset, the size
// Version-0 records are read in batches, so the buffer never follows the
// stored count.
constexpr uint32_t kV0RecordsPerRead = 4096;
constexpr size_t kMinIndexEntryBytes = 12;

uint32_t LoadU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::string Num(uint64_t value) { return std::to_string(value); }

bool Fail(SPackIndexNotes* notes, std::string message) {
    if (notes) notes->error = std::move(message);
    return true;
}

bool ReadU32At(IPackSource& source, uint64_t offset, uint32_t* value) {
    uint8_t bytes[4];
    if (source.ReadAt(offset, bytes, 4)) return true;
    *value = LoadU32(bytes);
    return false;
}

bool IsIndexXored(int version) { return version == 3 || version == 5 || version == 7 || version == 9; }
bool IsDataScrambled(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

// Where the archive starts: 0 for an archive file; inside an executable with
// an archive appended, the word at 0x1C of the executable header or, when
// that is 0, the last 4 bytes of the file. A Linux executable (ELF) has no
// spare header word, so for it the last 4 bytes always give the base.
bool FindBaseOffset(IPackSource& source, uint64_t* base, SPackIndexNotes* notes) {
    const uint64_t size = source.GetSize();
    uint8_t start[4] = {};
    const size_t have = size < 4 ? size_t(size) : 4;
    if (source.ReadAt(0, start, have)) return Fail(notes, "cannot read the start of the file");
    uint32_t value = 0;
    if (have >= 2 && start[0] == 'M' && start[1] == 'Z') {
        if (ReadU32At(source, kMzBaseOffsetAt, &value)) {
            return Fail(notes, "an executable of " + Num(size) + " bytes is too short for its header");
        }
        if (value == 0 && ReadU32At(source, size - 4, &value)) return Fail(notes, "cannot read the base offset");
    } else if (have == 4 && std::memcmp(start, "\x7F" "ELF", 4) == 0) {
        if (ReadU32At(source, size - 4, &value)) return Fail(notes, "cannot read the base offset");
    }
    *base = value;
    return false;
}

// Adds an entry unless its bytes lie outside the file; the last of several
// entries of one name wins.
void AddEntry(CPackFile::CPackFileInfo& archive, const std::string& name, uint64_t offset, uint32_t size,
              uint64_t fileSize, const std::string& archivePath, SPackIndexNotes* notes) {
    if (offset > std::numeric_limits<uint32_t>::max() || offset + size > fileSize) {
        if (notes) ++notes->outsideEntries;
        return;
    }
    archive.m_entries.insert_or_assign(name, CPackFile::CFileInfo(archivePath, uint32_t(offset), size));
}

// Version 0: `count` records of 268 bytes after the header; stored offsets
// count from the base offset.
bool ReadVersion0(IPackSource& source, uint64_t base, uint32_t count, const std::string& archivePath,
                  CPackFile::CPackFileInfo& archive, SPackIndexNotes* notes) {
    const uint64_t fileSize = source.GetSize();
    uint64_t pos = base + kHeaderSize;
    if (count > (fileSize - pos) / kV0RecordSize) {
        return Fail(notes, Num(count) + " entries of " + Num(kV0RecordSize) + " bytes do not fit in the " +
                               Num(fileSize - pos) + " bytes after the header");
    }
    std::vector<uint8_t> buffer(size_t(std::min(count, kV0RecordsPerRead)) * kV0RecordSize);
    for (uint32_t done = 0; done < count;) {
        const uint32_t batch = std::min(count - done, kV0RecordsPerRead);
        if (source.ReadAt(pos, buffer.data(), size_t(batch) * kV0RecordSize)) {
            return Fail(notes, "cannot read the entry records at offset " + Num(pos));
        }
        for (uint32_t i = 0; i < batch; ++i) {
            const uint8_t* record = buffer.data() + size_t(i) * kV0RecordSize;
            const char* name = reinterpret_cast<const char*>(record);
            AddEntry(archive, std::string(name, strnlen(name, kV0NameSize)), base + LoadU32(record + kV0NameSize),
                     LoadU32(record + kV0NameSize + 4), fileSize, archivePath, notes);
        }
        pos += uint64_t(batch) * kV0RecordSize;
        done += batch;
    }
    return false;
}

// The root map of a serialized index: a count, then per entry the name and
// either the offset and size (version 1) or a nested CFileInfo. Read here
// rather than as one map value so that the entries go straight into the
// archive, each checked against the file as it comes.
bool ReadIndexPayload(std::span<const uint8_t> index, int version, uint64_t fileSize, const std::string& archivePath,
                      CPackFile::CPackFileInfo& archive, SPackIndexNotes* notes) {
    CSerializer reader(index, version <= 5 ? ESerialLayout::Inline : ESerialLayout::SaveFile);
    uint32_t count = 0;
    reader.Read(count);
    if (reader.Failed()) return Fail(notes, "malformed index: " + reader.Error());
    // Every entry takes at least 12 bytes: a name's length and either the
    // offset and size, or an object's length and table count (inline) or its
    // table in the table section (save-file). So neither the loop nor the
    // reserved table can follow a false count far.
    if (count > index.size() / kMinIndexEntryBytes) {
        return Fail(notes, "malformed index: " + Num(count) + " entries cannot fit in an index of " +
                               Num(index.size()) + " bytes");
    }
    archive.m_entries.reserve(count);
    // Reused across entries so their buffers are too; each entry starts from
    // a default CFileInfo, as a field missing from its table leaves it so.
    std::string name;
    CPackFile::CFileInfo info;
    for (uint32_t i = 0; i < count; ++i) {
        info.m_archivePath.clear();
        info.m_offset = 0;
        info.m_size = 0;
        reader.Read(name);
        if (version == 1) {
            reader.Read(info.m_offset);
            reader.Read(info.m_size);
        } else {
            reader.Read(info);  // the stored archive path is replaced below
        }
        if (reader.Failed()) return Fail(notes, "malformed index: entry " + Num(i) + ": " + reader.Error());
        AddEntry(archive, name, info.m_offset, info.m_size, fileSize, archivePath, notes);
    }
    return false;
}

// Versions 1-9: an index of `length` bytes, a serialized payload whose root
// map (count, then the entries) carries no field number.
bool ReadSerializedIndex(IPackSource& source, uint64_t base, int version, uint32_t length,
                         const std::string& archivePath, CPackFile::CPackFileInfo& archive, SPackIndexNotes* notes) {
    const uint64_t fileSize = source.GetSize();
    const uint64_t pos = base + kHeaderSize;
    if (length > fileSize - pos) {
        return Fail(notes, "an index of " + Num(length) + " bytes runs past the end of the file (" +
                               Num(fileSize - pos) + " bytes after the header)");
    }
    // Bounded by the file size, checked above; left uninitialised because
    // the read overwrites every byte.
    std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(length);
    const std::span<uint8_t> index(buffer.get(), length);
    if (source.ReadAt(pos, index.data(), index.size())) return Fail(notes, "cannot read the index");
    if (IsIndexXored(version)) XorWithKey(index, PackIndexKey(), 0);

    if (ReadIndexPayload(index, version, fileSize, archivePath, archive, notes)) return true;
    if (IsDataScrambled(version)) {
        archive.m_scrambled = true;
        archive.m_key = Sha1Digest(index);
    }
    return false;
}

}  // namespace

CFilePackSource::CFilePackSource(CFile& file) : m_file(file) {
    int64_t size = m_file.GetSize();
    m_size = size < 0 ? 0 : uint64_t(size);
}

bool CFilePackSource::ReadAt(uint64_t offset, void* out, size_t n) {
    if (offset > m_size || n > m_size - offset) return true;
    if (m_file.Seek(int64_t(offset), CFile::kSeekSet) != 0) return true;
    auto* bytes = static_cast<uint8_t*>(out);
    for (size_t done = 0; done < n;) {
        size_t count = m_file.Read(bytes + done, n - done);
        if (count == 0) return true;  // the file shrank under us
        done += count;
    }
    return false;
}

bool CMemoryPackSource::ReadAt(uint64_t offset, void* out, size_t n) {
    if (offset > m_bytes.size() || n > m_bytes.size() - offset) return true;
    if (n > 0) std::memcpy(out, m_bytes.data() + offset, n);
    return false;
}

bool ReadPackIndex(IPackSource& source, const std::string& archivePath, CPackFile::CPackFileInfo& archive,
                   SPackIndexNotes* notes) {
    archive.m_entries.clear();
    archive.m_scrambled = false;
    archive.m_key = {};
    const uint64_t fileSize = source.GetSize();
    uint64_t base = 0;
    if (FindBaseOffset(source, &base, notes)) return true;
    if (notes) notes->baseOffset = base;
    if (base > fileSize || fileSize - base < kHeaderSize) {
        return Fail(notes, base == 0 ? "the file is too short for an archive header"
                                     : "the archive at base offset " + Num(base) + " runs past the end of the file (" +
                                           Num(fileSize) + " bytes)");
    }
    uint8_t header[kHeaderSize];
    if (source.ReadAt(base, header, sizeof(header))) return Fail(notes, "cannot read the archive header");
    if (header[0] != 'p' || header[1] != 'f' || header[2] < '0' || header[2] > '9') {
        return Fail(notes, "no archive header (\"pf\" and a version digit) at offset " + Num(base));
    }
    const int version = header[2] - '0';
    if (notes) notes->version = version;
    const uint32_t countOrLength = LoadU32(header + 3);
    if (version == 0) return ReadVersion0(source, base, countOrLength, archivePath, archive, notes);
    return ReadSerializedIndex(source, base, version, countOrLength, archivePath, archive, notes);
}

}  // namespace korvane
