// Tests of the pack archive writer: what it stores for every version, checked through the reader and byte by byte.
#include "fs/pack_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/pack_index.h"
#include "fs/pack_index_key.h"
#include "fs/pack_scramble.h"

namespace korvane {
namespace {

// E.g. 0x01020304 gives bytes 04 03 02 01.
std::string U32(uint32_t value) {  // little-endian
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(uint8_t(value >> shift)));
    return bytes;
}

// Reads four bytes at `at` as little-endian, shifting in from the highest byte down; the inverse
// of U32.
uint32_t LoadU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A view over the string's own bytes, with no copy; the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Uses EXPECT rather than ASSERT so the helper can still return a value; on failure the returned
// archive may be empty.
std::string Build(const std::vector<SPackWriterEntry>& entries, int version) {
    std::string archive;
    std::string error;
    EXPECT_FALSE(BuildPack(entries, version, 0, &archive, &error)) << error;
    return archive;
}

// Parses the index straight from memory under the name "out.pfs"; returns false on success, the
// convention used in the asserts.
bool Load(const std::string& file, CPackFile::CPackFileInfo* archive, SPackIndexNotes* notes = nullptr) {
    CMemoryPackSource source(Bytes(file));
    return ReadPackIndex(source, "out.pfs", *archive, notes);
}

// Cuts the entry's stored bytes at its offset and, for scrambled archives, XORs them with the
// archive key starting at phase 0, since each entry restarts the key at its own first byte; at()
// throws for an unknown name.
std::string EntryBytes(const std::string& file, const CPackFile::CPackFileInfo& archive, const std::string& name) {
    const CPackFile::CFileInfo& info = archive.m_entries.at(name);
    std::string stored = file.substr(info.m_offset, info.m_size);
    if (!archive.m_scrambled) return stored;
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    XorWithKey(bytes, archive.m_key, 0);
    return std::string(bytes.begin(), bytes.end());
}

// The i / 251 term breaks the 256-byte period of i * 31.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = char(uint8_t(i * 31 + i / 251));
    return bytes;
}

// Names with Shift_JIS bytes, one with 0x5C ("\") as a trail byte; an empty
// entry; one larger than the writer's scrambling chunk.
const std::vector<SPackWriterEntry> kEntries = {
    {"main.iet", "*start\nhello\n"},
    {"image\\\x94\x77\x8C\x69.png", "\x89PNG bytes"},  // 背景
    {"\x95\x5C\\x.txt", "table"},                      // 表
    {"empty.dat", ""},
    {"sound\\big.ogg", Pattern(200000)},
};

// Every version must write an archive whose magic is "pf" plus the version digit and whose index
// the reader accepts with every entry intact.
TEST(WritePack, EveryVersionReadsBackEntryForEntry) {
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::string file = Build(kEntries, version);
        ASSERT_EQ(file.substr(0, 3), "pf" + std::to_string(version));
        CPackFile::CPackFileInfo archive;
        SPackIndexNotes notes;
        ASSERT_FALSE(Load(file, &archive, &notes)) << notes.error;
        EXPECT_EQ(notes.outsideEntries, 0u);
        ASSERT_EQ(archive.m_entries.size(), kEntries.size());
        for (const SPackWriterEntry& entry : kEntries) {
            ASSERT_EQ(archive.m_entries.count(entry.name), 1u) << entry.name;
            EXPECT_EQ(EntryBytes(file, archive, entry.name), entry.bytes) << entry.name;
        }
        // The data follows the index back to back, in the given order.
        EXPECT_EQ(archive.m_entries.at("sound\\big.ogg").m_offset + 200000u, file.size());
    }
}

// An archive with no entries must still load, for every version, as an empty index.
TEST(WritePack, EmptyArchivesOfEveryVersionLoad) {
    for (int version = 0; version <= 9; ++version) {
        CPackFile::CPackFileInfo archive;
        EXPECT_FALSE(Load(Build({}, version), &archive)) << version;
        EXPECT_TRUE(archive.m_entries.empty());
    }
}

// Versions that differ only by the index XOR or the data scrambling store
// the same index; the XOR and the data key are checked against it byte by
// byte, which a writer and reader sharing a mistake would not catch.
TEST(WritePack, XorsTheIndexAndScramblesDataWithTheIndexDigest) {
    // "first entry" is 11 bytes, matching the first size used below.
    const std::vector<SPackWriterEntry> entries = {{"a", "first entry"}, {"b", Pattern(1000)}};
    struct SPair {
        int plain;
        int other;
        bool xored;
        bool scrambled;
    };
    // Each pair compares version 2 or 6 with a version said to add only an index XOR, only data
    // scrambling, or both.
    const SPair pairs[] = {{2, 3, true, false}, {2, 4, false, true}, {2, 5, true, true},
                           {6, 7, true, false}, {6, 8, false, true}, {6, 9, true, true}};
    for (const SPair& pair : pairs) {
        SCOPED_TRACE("version " + std::to_string(pair.other));
        const std::string plain = Build(entries, pair.plain);
        const std::string other = Build(entries, pair.other);
        ASSERT_EQ(plain.size(), other.size());
        // The index length sits right after the 3-byte magic, so the index itself starts at 3 + 4
        // = 7.
        const uint32_t length = LoadU32(plain, 3);
        ASSERT_EQ(LoadU32(other, 3), length);
        const std::string index = plain.substr(7, length);
        std::string expectedIndex = index;
        if (pair.xored) {
            // The XORed index uses PackIndexKey, cycling every 20 bytes.
            for (size_t i = 0; i < length; ++i) expectedIndex[i] = char(uint8_t(index[i]) ^ PackIndexKey()[i % 20]);
        }
        EXPECT_EQ(other.substr(7, length), expectedIndex);

        std::string expectedData = plain.substr(7 + length);
        if (pair.scrambled) {
            // Each entry restarts the key at its own first byte.
            const CPackKey key = Sha1Digest(Bytes(index));
            // The key is the SHA-1 of the index as stored in the unXORed version, applied per
            // entry to the 11 and 1000 data bytes.
            const size_t sizes[] = {11, 1000};
            size_t at = 0;
            for (size_t size : sizes) {
                for (size_t i = 0; i < size; ++i) expectedData[at + i] = char(uint8_t(expectedData[at + i]) ^ key[i % 20]);
                at += size;
            }
        }
        EXPECT_EQ(other.substr(7 + length), expectedData);
    }
}

// For every version, offsets written into an archive appended to an executable must let the reader
// find entries from its base.
TEST(WritePack, AppendedArchivesStoreOffsetsAsTheReaderFindsThem) {
    std::string exe = "MZ";
    exe.resize(100, '\x01');
    // The header word at 0x1C is 0, so the base is read from the end of the file.
    exe.replace(0x1C, 4, U32(0));
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::string file;
        std::string error;
        ASSERT_FALSE(BuildAppendedPack(exe, kEntries, version, &file, &error)) << error;
        EXPECT_EQ(file.substr(0, exe.size()), exe);
        // The last four bytes hold the base, here 100, the executable's size.
        EXPECT_EQ(LoadU32(file, file.size() - 4), exe.size()) << "the base offset closes the file";
        CPackFile::CPackFileInfo archive;
        SPackIndexNotes notes;
        ASSERT_FALSE(Load(file, &archive, &notes)) << notes.error;
        EXPECT_EQ(notes.baseOffset, exe.size());
        for (const SPackWriterEntry& entry : kEntries) EXPECT_EQ(EntryBytes(file, archive, entry.name), entry.bytes);
        // In version 0 the first record's offset should be 7 + 268 × 5 = 1347: the header plus
        // five 268-byte records, measured from the base.
        if (version == 0) {
            // The first record's stored offset counts from the base.
            EXPECT_EQ(LoadU32(file, exe.size() + 7 + 260), 7u + 268u * uint32_t(kEntries.size()));
        }
    }
}

// Each case must return true with a message set.
TEST(WritePack, RefusesWhatItCannotStore) {
    std::string error;
    std::string out;
    struct SCase {
        const char* what;
        std::vector<SPackWriterEntry> entries;
        int version;
    };
    const SCase cases[] = {
        {"version 10", {{"a", "x"}}, 10},
        {"version -1", {{"a", "x"}}, -1},
        {"two entries of one name", {{"a", "x"}, {"a", "y"}}, 8},
        {"a version-0 name of 260 bytes", {{std::string(260, 'n'), "x"}}, 0},
        {"a version-0 name with a zero byte", {{std::string("a\0b", 3), "x"}}, 0},
    };
    for (const SCase& c : cases) {
        error.clear();
        EXPECT_TRUE(BuildPack(c.entries, c.version, 0, &out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A 259-byte version-0 name is accepted, the largest that leaves room for its terminating
    // zero.
    EXPECT_FALSE(BuildPack({{std::string(259, 'n'), "x"}}, 0, 0, &out, &error)) << "259 bytes leave room for the zero";
    // With base 0xFFFFFFF0 the offsets would pass 2^32, so the build is refused.
    EXPECT_TRUE(BuildPack({{"a", "x"}}, 8, 0xFFFFFFF0u, &out, &error)) << "offsets past 4 GiB";
}

// CheckAppendTarget returns true to refuse and must set the error exactly then.
TEST(CheckAppendTarget, AcceptsOnlyExecutablesTheReaderLooksInto) {
    std::string mz = "MZ";
    mz.resize(64, '\0');
    std::string mzWithWord = mz;
    mzWithWord.replace(0x1C, 4, U32(64));
    std::string mzWithOtherWord = mz;
    mzWithOtherWord.replace(0x1C, 4, U32(12));
    std::string elf = "\x7F" "ELF" + std::string(60, '\0');
    struct SCase {
        const char* what;
        std::string start;
        uint64_t size;
        bool refused;
    };
    // An MZ file is accepted when its word at 0x1C is 0 or its own size (64) and refused for
    // another word such as 12; files of 2^32 bytes or more are refused.
    const SCase cases[] = {
        {"MZ with 0 at 0x1C", mz, 64, false},
        {"MZ with its own size at 0x1C", mzWithWord, 64, false},
        {"MZ with another word at 0x1C", mzWithOtherWord, 64, true},
        {"MZ too short for its header", "MZ\x90", 3, true},
        {"ELF", elf, 64, false},
        {"a text file", "#!/bin/sh\necho hello\n", 21, true},
        {"empty", "", 0, true},
        {"4 GiB or more", elf, 0x100000000ull, true},
    };
    for (const SCase& c : cases) {
        std::string error;
        EXPECT_EQ(CheckAppendTarget(c.start, c.size, &error), c.refused) << c.what;
        EXPECT_EQ(error.empty(), !c.refused) << c.what;
    }
}

}  // namespace
}  // namespace korvane
