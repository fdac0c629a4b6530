// Tests of ReadPackIndex: every archive version from bytes built by hand, and malformed archives.
#include "fs/pack_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/pack_index_key.h"
#include "fs/pack_scramble.h"
#include "fs/pack_writer.h"

namespace korvane {
namespace {

std::string U32(uint32_t value) {  // little-endian
    std::string bytes;
    // Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(uint8_t(value >> shift)));
    return bytes;
}

// A string with its length in front as a U32, so Text("a") is 5 bytes.
std::string Text(const std::string& text) { return U32(uint32_t(text.size())) + text; }

std::span<const uint8_t> Bytes(const std::string& text) {
    // A view into `text` with no copy, valid only while that string lives and is not changed.
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Xor(std::string bytes, const CPackKey& key) {
    // The 20-byte key is applied over and over: byte 20 uses key[0] again.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(uint8_t(bytes[i]) ^ key[i % 20]);
    return bytes;
}

struct SRead {
    bool failed = true;
    CPackFile::CPackFileInfo archive;
    SPackIndexNotes notes;
};

// ReadPackIndex returns true on failure; "game.pfs" is the path given to every entry it reads, and
// `bytes` must outlive the source that views it.
SRead Read(const std::string& bytes) {
    SRead read;
    CMemoryPackSource source(Bytes(bytes));
    read.failed = ReadPackIndex(source, "game.pfs", read.archive, &read.notes);
    return read;
}

// The stored bytes of an entry.
std::string Slice(const std::string& file, const CPackFile::CFileInfo& info) {
    return file.substr(info.m_offset, info.m_size);
}

std::string Record(std::string name, uint32_t offset, uint32_t size) {  // a version-0 record
    // A name field of 260 bytes padded with zeros, then the offset and the size: 268 bytes per
    // record.
    name.resize(260, '\0');
    return name + U32(offset) + U32(size);
}

// An executable header of 64 bytes with `word` at 0x1C.
std::string MzExecutable(uint32_t word) {
    std::string exe = "MZ";
    exe.resize(64, '\0');
    exe.replace(0x1C, 4, U32(word));
    return exe;
}

TEST(ReadPackIndex, ReadsVersion0Records) {
    const std::string longName(260, 'n');  // fills the field: no terminator
    // "pf0" (3 bytes) and the count (4 bytes) make 7, and three records add 804, so the data
    // starts at 811: "abc" is at 811, "de" at 814 and the empty entry at 816.
    const uint32_t data = 7 + 3 * 268;
    std::string file = "pf0" + U32(3) + Record("a.txt", data, 3) + Record("dir\\b.bin", data + 3, 2) +
                       Record(longName, data + 5, 0) + "abc" + "de";
    SRead read = Read(file);
    ASSERT_FALSE(read.failed) << read.notes.error;
    EXPECT_EQ(read.notes.version, 0);
    ASSERT_EQ(read.archive.m_entries.size(), 3u);
    const CPackFile::CFileInfo& a = read.archive.m_entries.at("a.txt");
    EXPECT_EQ(a.m_archivePath, "game.pfs");
    EXPECT_EQ(Slice(file, a), "abc");
    EXPECT_EQ(Slice(file, read.archive.m_entries.at("dir\\b.bin")), "de");
    EXPECT_EQ(read.archive.m_entries.at(longName).m_size, 0u);
    EXPECT_FALSE(read.archive.m_scrambled);
}

// One entry "a" of 3 bytes at `offset`, in the payload form of `version`.
std::string Payload(int version, uint32_t offset) {
    if (version == 1) {  // inline: the root table (no fields), then the map
        return U32(0) + U32(1) + Text("a") + U32(offset) + U32(3);
    }
    if (version <= 5) {
        // A nested object: E, its table, its values; positions count from
        // the byte after E. The table lists the fields out of position order
        // and under other numbers than ours: the position order decides.
        const std::string path = "elsewhere.pfs";
        // The count takes 4 bytes and three (number, position) pairs take 24, so the values begin
        // at 28: the path's Text of 17 bytes fills 28 to 44, the offset sits at 45 and the size at
        // 49, and ordering the pairs by position gives fields 7, 8, 9.
        const uint32_t table = 4 + 3 * 8;
        std::string fields = U32(3) + U32(8) + U32(table + 4 + uint32_t(path.size())) + U32(7) + U32(table) +
                             U32(9) + U32(table + 8 + uint32_t(path.size()));
        std::string values = Text(path) + U32(offset) + U32(3);
        return U32(0) + U32(1) + Text("a") + U32(uint32_t(fields.size() + values.size())) + fields + values;
    }
    // Save-file layout: the values, then the tables (the nested object's,
    // keyed by where its values begin, then the root's), then where the
    // table section begins.
    std::string values = U32(1) + Text("a") + Text("x") + U32(offset) + U32(3);  // the object starts at 9
    // Two tables. The first is keyed 9 and has 3 fields: number 12 at position 14 (the offset),
    // number 11 at 9 ("x"), number 13 at 18 (the size); by position the order is path, offset,
    // size. The second is the root, keyed 0 with no fields. The trailing U32 is 22, the size of
    // the values, where the tables begin.
    std::string tables = U32(2) + U32(9) + U32(3) + U32(12) + U32(14) + U32(11) + U32(9) + U32(13) + U32(18) +
                         U32(0) + U32(0);
    return values + tables + U32(uint32_t(values.size()));
}

bool Xored(int version) { return version % 2 == 1 && version >= 3; }
// Versions 5 and 9 are both XORed and scrambled.
bool Scrambled(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

// "pfN", the index length, the index (XORed with the program's constant for
// 3, 5, 7, 9), then "abc", scrambled with the SHA-1 of the plain index for
// 4, 5, 8, 9.
std::string HandBuiltArchive(int version) {
    // The payload's length does not depend on the offset value, so it is measured with offset 0;
    // the data then starts after "pfN", the 4-byte length and the index.
    const uint32_t length = uint32_t(Payload(version, 0).size());
    const std::string payload = Payload(version, 7 + length);
    std::string data = "abc";
    // The scrambling key is the digest of the payload before any XOR, as the test checks by
    // recomputing it.
    if (Scrambled(version)) data = Xor(data, Sha1Digest(Bytes(payload)));
    return "pf" + std::to_string(version) + U32(length) + (Xored(version) ? Xor(payload, PackIndexKey()) : payload) +
           data;
}

TEST(ReadPackIndex, ReadsEveryVersionOfTheSerializedIndex) {
    for (int version = 1; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::string file = HandBuiltArchive(version);
        SRead read = Read(file);
        ASSERT_FALSE(read.failed) << read.notes.error;
        EXPECT_EQ(read.notes.version, version);
        ASSERT_EQ(read.archive.m_entries.size(), 1u);
        const CPackFile::CFileInfo& a = read.archive.m_entries.at("a");
        EXPECT_EQ(a.m_archivePath, "game.pfs") << "the stored path is replaced";
        EXPECT_EQ(a.m_offset, file.size() - 3) << "offsets are absolute";
        EXPECT_EQ(a.m_size, 3u);
        EXPECT_EQ(read.archive.m_scrambled, Scrambled(version));
        if (Scrambled(version)) {
            // The key is the digest of the index after un-XORing.
            const std::string payload = Payload(version, a.m_offset);
            EXPECT_EQ(read.archive.m_key, Sha1Digest(Bytes(payload)));
            std::string data = Slice(file, a);
            std::vector<uint8_t> bytes(data.begin(), data.end());
            XorWithKey(bytes, read.archive.m_key, 0);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
        }
    }
}

// The archive begins where the executable ends; its base is taken from the header word at 0x1C, or
// from the last 4 bytes when that word is 0 or the file is an ELF executable.
TEST(ReadPackIndex, FindsAnArchiveAppendedToAnExecutable) {
    struct SCase {
        const char* what;
        std::string exe;
        bool trailer;  // the base offset in the last 4 bytes
    };
    std::string elf = "\x7F" "ELF";
    elf.resize(100, '\x01');
    const SCase cases[] = {
        {"base in the executable header", MzExecutable(64), false},
        {"0 in the header, base at the end", MzExecutable(0), true},
        {"a Linux executable, base at the end", elf, true},
    };
    for (const SCase& c : cases) {
        const uint32_t base = uint32_t(c.exe.size());
        // Version 0 stores offsets relative to the base.
        std::string file = c.exe + "pf0" + U32(1) + Record("a", 7 + 268, 3) + "abc";
        if (c.trailer) file += U32(base);
        SRead read = Read(file);
        ASSERT_FALSE(read.failed) << c.what << ": " << read.notes.error;
        EXPECT_EQ(read.notes.baseOffset, base) << c.what;
        EXPECT_EQ(Slice(file, read.archive.m_entries.at("a")), "abc") << c.what;

        // Later versions store offsets absolute in the file.
        const uint32_t length = uint32_t(Payload(6, 0).size());
        file = c.exe + "pf6" + U32(length) + Payload(6, base + 7 + length) + "abc";
        if (c.trailer) file += U32(base);
        read = Read(file);
        ASSERT_FALSE(read.failed) << c.what << ": " << read.notes.error;
        EXPECT_EQ(Slice(file, read.archive.m_entries.at("a")), "abc") << c.what;
    }
}

TEST(ReadPackIndex, DropsEntriesOutsideTheFileAndKeepsTheRest) {
    // The data starts at 7 + 4 * 268 = 1079. "in" takes the two bytes "ok"; "past" needs 3 bytes,
    // one more than the file holds after 1079; "far" and "wraps" lie beyond the end. So 3 entries
    // are dropped while the archive still loads.
    const uint32_t data = 7 + 4 * 268;
    std::string file = "pf0" + U32(4) + Record("in", data, 2) + Record("past", data, 3) +
                       Record("far", 0xFFFFFF00u, 1) + Record("wraps", 0xFFFFFFFFu, 0) + "ok";
    SRead read = Read(file);
    ASSERT_FALSE(read.failed) << read.notes.error;
    EXPECT_EQ(read.archive.m_entries.size(), 1u);
    EXPECT_EQ(read.archive.m_entries.count("in"), 1u);
    EXPECT_EQ(read.notes.outsideEntries, 3u);

    // Version 0 adds the base: a stored offset that fits can still pass 4 GiB.
    std::string exe = MzExecutable(64);
    // The base 64 plus 0xFFFFFFF0 does not fit in 32 bits, so the entry is dropped rather than
    // wrapped around to a small offset.
    file = exe + "pf0" + U32(1) + Record("a", 0xFFFFFFF0u, 0);
    read = Read(file);
    ASSERT_FALSE(read.failed) << read.notes.error;
    EXPECT_TRUE(read.archive.m_entries.empty());

    const uint32_t length = uint32_t(Payload(6, 0).size());
    file = "pf6" + U32(length) + Payload(6, 7 + length + 1) + "abc";  // one byte past the end
    read = Read(file);
    ASSERT_FALSE(read.failed) << read.notes.error;
    EXPECT_TRUE(read.archive.m_entries.empty());
    EXPECT_EQ(read.notes.outsideEntries, 1u);
}

TEST(ReadPackIndex, ReadsEmptyArchives) {
    // Version 0 with a count of 0, and version 1 with an 8-byte index holding a root table of 0
    // fields and a map of 0 entries.
    for (const std::string& file : {"pf0" + U32(0), "pf1" + U32(8) + U32(0) + U32(0)}) {
        SRead read = Read(file);
        EXPECT_FALSE(read.failed) << read.notes.error;
        EXPECT_TRUE(read.archive.m_entries.empty());
    }
}

TEST(ReadPackIndex, RejectsWhatIsNoValidArchive) {
    // The header word is 0, so the base comes from the trailer: 0xFFFFFFF0 lies past the end, and
    // 0 would point at the executable itself.
    std::string mzBaseAtEnd = MzExecutable(0) + U32(0xFFFFFFF0u);
    std::string mzBaseZero = MzExecutable(0) + U32(0);
    const uint32_t v6Length = uint32_t(Payload(6, 0).size());
    struct SCase {
        const char* what;
        std::string file;
    };
    const SCase cases[] = {
        {"empty file", ""},
        {"header only", "pf8"},
        {"header cut inside the length", "pf8" + U32(0).substr(0, 3)},
        {"not a version digit", "pfx" + U32(0)},
        {"not pf", "pq8" + U32(0)},
        {"M without Z", "MQpf0" + U32(0)},
        {"an executable too short for its header", "MZ" + std::string(20, '\0')},
        {"base past the end", MzExecutable(1000)},
        {"base at the end past the end", mzBaseAtEnd},
        {"base 0 is the executable itself", mzBaseZero},
        {"a Linux executable without an archive", "\x7F" "ELF" + std::string(60, '\0') + U32(8)},
        {"version 0 count past the end", "pf0" + U32(0xFFFFFFFFu)},
        {"version 0 record cut short", "pf0" + U32(2) + Record("a", 0, 0) + std::string(267, 'x')},
        {"index length past the end", "pf8" + U32(0xFFFFFFFFu)},
        {"index length one past the end", "pf6" + U32(v6Length + 1) + Payload(6, 0)},
        {"empty inline index", "pf2" + U32(0)},
        {"empty save-file index", "pf6" + U32(0)},
        {"garbage save-file index", "pf6" + U32(8) + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {"inline count past the end", "pf2" + U32(8) + U32(0) + U32(0xFFFFFFFFu)},
        {"version 1 count past the end", "pf1" + U32(21) + U32(0) + U32(1000) + Text("a") + U32(0) + U32(0)},
        {"save-file count past the end", "pf6" + U32(20) + U32(0x7FFFFFFFu) + U32(1) + U32(0) + U32(0) + U32(4)},
        {"nested object past its end", "pf2" + U32(25) + U32(0) + U32(1) + Text("a") + U32(100) + U32(0) + U32(0)},
    };
    // Each case must both fail and leave an error text.
    for (const SCase& c : cases) {
        SRead read = Read(c.file);
        EXPECT_TRUE(read.failed) << c.what;
        EXPECT_FALSE(read.notes.error.empty()) << c.what;
    }
}

// A cut inside the header or index fails the archive; a cut inside the data
// only drops the entries whose bytes it cuts off.
TEST(ReadPackIndex, TruncatedArchivesFailOrLoseOnlyTheCutEntries) {
    const std::vector<SPackWriterEntry> entries = {{"a", "first"}, {"b\\c", "second entry"}};
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::string file;
        std::string error;
        ASSERT_FALSE(BuildPack(entries, version, 0, &file, &error)) << error;
        // The two data blobs, 5 and 12 bytes, end the file, so the data begins 17 bytes before the
        // end.
        const size_t dataStart = file.size() - 5 - 12;
        // Cuts inside "pfN", inside the length and inside the index all fail the whole archive.
        for (size_t cut : {size_t(0), size_t(2), size_t(3), size_t(6), size_t(7), dataStart / 2, dataStart - 1}) {
            EXPECT_TRUE(Read(file.substr(0, cut)).failed) << "cut at " << cut;
        }
        for (size_t cut : {dataStart, dataStart + 5, file.size() - 1}) {
            SRead read = Read(file.substr(0, cut));
            ASSERT_FALSE(read.failed) << "cut at " << cut << ": " << read.notes.error;
            // "a" survives only when all 5 of its bytes do; "b\\c" never does, because each of
            // these cuts removes at least its last byte.
            EXPECT_EQ(read.archive.m_entries.count("a"), cut >= dataStart + 5 ? 1u : 0u) << "cut at " << cut;
            EXPECT_EQ(read.archive.m_entries.count("b\\c"), 0u) << "cut at " << cut;
            EXPECT_EQ(read.notes.outsideEntries, cut >= dataStart + 5 ? 1u : 2u) << "cut at " << cut;
        }
    }
}

TEST(ReadPackIndex, ALaterEntryOfTheSameNameWins) {
    const uint32_t data = 7 + 2 * 268;
    // Both records are named "a"; the second points at the byte "2" and replaces the first.
    std::string file = "pf0" + U32(2) + Record("a", data, 1) + Record("a", data + 1, 1) + "12";
    SRead read = Read(file);
    ASSERT_FALSE(read.failed) << read.notes.error;
    EXPECT_EQ(Slice(file, read.archive.m_entries.at("a")), "2");
}

}  // namespace
}  // namespace korvane
