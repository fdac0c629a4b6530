// Building pack archives of every version, for korvane-tool and the tests.
#include "fs/pack_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <unordered_set>

#include "fs/pack_file.h"
#include "fs/pack_index_key.h"
#include "fs/pack_scramble.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// The layout mirrors the reader (fs/pack_index.cpp); integers little-endian.
constexpr uint64_t kHeaderSize = 7;  // "pf", the version digit, a 32-bit count or index length
// Version-0 names sit zero-padded in a 260-byte field and the reader stops at the first zero byte,
// so CheckEntries refuses names of 260 bytes or more and names holding a zero byte.
constexpr size_t kV0NameSize = 260;
constexpr uint64_t kV0RecordSize = kV0NameSize + 8;
constexpr uint64_t kMzBaseOffsetAt = 0x1C;
// Offsets, sizes and the base offset are all stored as 32-bit words, so every one of them is
// checked against this bound before it is narrowed.
constexpr uint64_t kMaxOffset = std::numeric_limits<uint32_t>::max();
// Scrambled data is XORed through a copy of at most 64 KiB at a time, so an entry is never copied
// whole.
constexpr size_t kScrambleChunk = 1 << 16;

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return true;
}

// Appends the four bytes low byte first: 0x01020304 becomes 04 03 02 01, as the reader's LoadU32
// expects.
void PutU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char(uint8_t(value >> shift)));
}

uint32_t LoadU32(const char* bytes) {
    auto b = reinterpret_cast<const uint8_t*>(bytes);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool IsIndexXored(int version) { return version == 3 || version == 5 || version == 7 || version == 9; }
bool IsDataScrambled(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

// Returns true on failure. The set holds views of the entries' own names, which outlive it. A
// repeated name is refused because the reader keeps only the last entry of a name.
bool CheckEntries(const std::vector<SPackWriterEntry>& entries, int version, std::string* error) {
    if (version < 0 || version > 9) return Fail(error, "version " + std::to_string(version) + " is not 0 to 9");
    std::unordered_set<std::string_view> names;
    for (const SPackWriterEntry& entry : entries) {
        if (!names.insert(entry.name).second) return Fail(error, "two entries are named " + entry.name);
        if (entry.bytes.size() > kMaxOffset) return Fail(error, entry.name + " is 4 GiB or larger");
        if (version == 0 && (entry.name.size() >= kV0NameSize || entry.name.find('\0') != std::string::npos)) {
            return Fail(error, "version 0 stores names of fewer than 260 bytes without zero bytes: " + entry.name);
        }
    }
    return false;
}

// Versions 1-9: the serialized index; its root map carries no field
// number. Its size does not depend on the offset values.
std::vector<uint8_t> SerializeIndex(const std::vector<SPackWriterEntry>& entries, int version,
                                    const std::vector<uint32_t>& offsets, std::string* error) {
    // Versions up to 5 use the inline layout and later ones the save-file layout, the same choice
    // the reader makes.
    CSerializer writer(version <= 5 ? ESerialLayout::Inline : ESerialLayout::SaveFile, 64 + 48 * entries.size());
    writer.Write(uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        writer.Write(entries[i].name);
        uint32_t size = uint32_t(entries[i].bytes.size());
        // Version 1 stores the offset and size bare after the name; later versions store a
        // CFileInfo with an empty archive path.
        if (version == 1) {
            writer.Write(offsets[i]);
            writer.Write(size);
        } else {
            // The reader replaces the stored archive path with the file's own.
            writer.Write(CPackFile::CFileInfo(std::string(), offsets[i], size));
        }
    }
    std::vector<uint8_t> payload = writer.Finish();
    if (writer.Failed()) Fail(error, "cannot serialize the index: " + writer.Error());
    return payload;
}

// Offsets of the entries' data, laid out back to back from `dataStart`.
bool LayOutData(const std::vector<SPackWriterEntry>& entries, uint64_t dataStart, std::vector<uint32_t>* offsets,
                std::string* error) {
    offsets->clear();
    // Each start is checked before it is narrowed, and the end is checked after the loop, so the
    // last entry's end fits as well. Entries of 10 and 5 bytes from a start of 100 get offsets 100
    // and 110 and end at 115.
    uint64_t at = dataStart;
    for (const SPackWriterEntry& entry : entries) {
        if (at > kMaxOffset) return Fail(error, "the archive grows past the 4 GiB that 32-bit offsets reach");
        offsets->push_back(uint32_t(at));
        at += entry.bytes.size();
    }
    if (at > kMaxOffset) return Fail(error, "the archive grows past the 4 GiB that 32-bit offsets reach");
    return false;
}

bool WriteData(std::ostream& out, const std::vector<SPackWriterEntry>& entries, bool scrambled, const CPackKey& key) {
    std::vector<uint8_t> chunk;
    for (const SPackWriterEntry& entry : entries) {
        if (!scrambled) {
            out.write(entry.bytes.data(), std::streamsize(entry.bytes.size()));
            continue;
        }
        // The phase is the entry-relative position of the chunk, so the key keeps cycling across
        // chunks even though 65536 is not a multiple of 20. Each entry starts again at phase 0.
        for (size_t done = 0; done < entry.bytes.size(); done += chunk.size()) {
            size_t length = std::min(kScrambleChunk, entry.bytes.size() - done);
            chunk.assign(entry.bytes.begin() + std::ptrdiff_t(done), entry.bytes.begin() + std::ptrdiff_t(done + length));
            XorWithKey(chunk, key, done);  // the key phase is the entry-relative position
            out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
        }
    }
    // The stream state is checked once after every write, so any failed write is reported as a
    // failure here.
    return !out.good();
}

bool WriteVersion0(std::ostream& out, const std::vector<SPackWriterEntry>& entries, uint64_t baseOffset,
                   std::string* error) {
    std::vector<uint32_t> offsets;
    // Offsets count from the base, but must still reach the file's bytes.
    if (LayOutData(entries, baseOffset + kHeaderSize + kV0RecordSize * entries.size(), &offsets, error)) return true;
    std::string head = "pf0";
    PutU32(head, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string name = entries[i].name;
        name.resize(kV0NameSize, '\0');
        head += name;
        // Stored offsets count from the base offset, and the reader adds the base back.
        PutU32(head, uint32_t(offsets[i] - baseOffset));
        PutU32(head, uint32_t(entries[i].bytes.size()));
    }
    out.write(head.data(), std::streamsize(head.size()));
    if (WriteData(out, entries, false, CPackKey{})) return Fail(error, "cannot write the archive");
    return false;
}

bool WriteSerialized(std::ostream& out, const std::vector<SPackWriterEntry>& entries, int version,
                     uint64_t baseOffset, std::string* error) {
    // The index length does not depend on the offsets, so a first pass with
    // zero offsets tells where the data begins.
    std::vector<uint32_t> offsets(entries.size(), 0);
    std::vector<uint8_t> index = SerializeIndex(entries, version, offsets, error);
    // Any empty index is taken as a failed serialization.
    if (index.empty()) return true;
    if (LayOutData(entries, baseOffset + kHeaderSize + index.size(), &offsets, error)) return true;
    index = SerializeIndex(entries, version, offsets, error);
    if (index.empty()) return true;

    // The digest must be taken before the XOR: the reader un-XORs the index first and only then
    // hashes it for the data key.
    const CPackKey key = Sha1Digest(index);  // of the index as the reader has it after un-XORing
    if (IsIndexXored(version)) XorWithKey(index, PackIndexKey(), 0);
    // The version is a single digit here, because CheckEntries has already limited it to 0 to 9.
    std::string head = "pf" + std::to_string(version);
    PutU32(head, uint32_t(index.size()));
    out.write(head.data(), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(index.data()), std::streamsize(index.size()));
    if (WriteData(out, entries, IsDataScrambled(version), key)) return Fail(error, "cannot write the archive");
    return false;
}

}  // namespace

bool WritePack(std::ostream& out, const std::vector<SPackWriterEntry>& entries, int version, uint64_t baseOffset,
               std::string* error) {
    if (CheckEntries(entries, version, error)) return true;
    // The base offset is checked here because it becomes the start of every offset that LayOutData
    // narrows.
    if (baseOffset > kMaxOffset) return Fail(error, "the base offset lies past the 4 GiB that 32-bit offsets reach");
    if (version == 0) return WriteVersion0(out, entries, baseOffset, error);
    return WriteSerialized(out, entries, version, baseOffset, error);
}

bool CheckAppendTarget(std::string_view executableStart, uint64_t executableSize, std::string* error) {
    // The archive starts right after the executable, so the executable's size plus the 7-byte
    // header must still fit in 32 bits.
    if (executableSize > kMaxOffset - kHeaderSize) {
        return Fail(error, "the executable is too large: the base offset is a 32-bit word");
    }
    // An ELF file has no spare header word, so the reader always takes the base from the trailer,
    // and nothing more needs checking.
    if (executableStart.size() >= 4 && executableStart.substr(0, 4) == std::string_view("\x7F" "ELF", 4)) return false;
    if (executableStart.size() < 2 || executableStart.substr(0, 2) != "MZ") {
        return Fail(error, "not an executable the engine looks into for an appended archive (no MZ or ELF header)");
    }
    if (executableStart.size() < kMzBaseOffsetAt + 4) return Fail(error, "the executable is too short for its header");
    uint32_t word = LoadU32(executableStart.data() + kMzBaseOffsetAt);
    // A word equal to the executable's size is accepted, because the reader would then take it as
    // the base and find the same archive.
    if (word != 0 && word != executableSize) {
        return Fail(error, "the executable's header word at 0x1C is not 0, so the engine would take it for the base offset");
    }
    return false;
}

bool WriteAppendedPack(std::ostream& out, uint64_t executableSize, const std::vector<SPackWriterEntry>& entries,
                       int version, std::string* error) {
    // The trailer is the file's last 4 bytes. The reader uses it when the MZ word is 0, or always
    // for ELF. It must follow the archive so that it stays last in the file.
    if (WritePack(out, entries, version, executableSize, error)) return true;
    std::string trailer;
    PutU32(trailer, uint32_t(executableSize));
    out.write(trailer.data(), std::streamsize(trailer.size()));
    if (!out.good()) return Fail(error, "cannot write the archive");
    return false;
}

bool BuildPack(const std::vector<SPackWriterEntry>& entries, int version, uint64_t baseOffset, std::string* archive,
               std::string* error) {
    std::ostringstream out;
    if (WritePack(out, entries, version, baseOffset, error)) return true;
    *archive = std::move(out).str();
    return false;
}

bool BuildAppendedPack(std::string_view executable, const std::vector<SPackWriterEntry>& entries, int version,
                       std::string* file, std::string* error) {
    // The whole executable is in memory here, so its length is also the size written into the
    // trailer.
    if (CheckAppendTarget(executable, executable.size(), error)) return true;
    std::ostringstream out;
    out.write(executable.data(), std::streamsize(executable.size()));
    if (WriteAppendedPack(out, executable.size(), entries, version, error)) return true;
    *file = std::move(out).str();
    return false;
}

}  // namespace korvane
