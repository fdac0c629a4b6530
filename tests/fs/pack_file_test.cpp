// Tests of CPackFile: plain files as entries, entry-relative positions and the file caches.
#include "fs/pack_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Reaches the entry half of the class below the index loader.
class CTestPackFile : public CPackFile {
public:
    using CPackFile::FindCachedArchive;
    using CPackFile::OpenEntry;
    // Exposes the shared archive index an open entry holds, so tests can check it is kept, shared
    // or dropped.
    const std::shared_ptr<CPackFileInfo>& Archive() const { return m_archive; }
};

// An archive index of no entries whose bytes are stored as they are.
std::shared_ptr<CPackFile::CPackFileInfo> Unscrambled(const std::string& path) {
    // Only the path is set; with no entries, the object serves only as the archive handle passed
    // to OpenEntry, which is given the entry's location directly.
    auto archive = std::make_shared<CPackFile::CPackFileInfo>();
    archive->m_path = path;
    return archive;
}

// The caches are process-wide: every test starts and ends with them empty.
class CCachesCleared {
public:
    CCachesCleared() { ClearFileCaches(); }
    ~CCachesCleared() { ClearFileCaches(); }
    CCachesCleared(const CCachesCleared&) = delete;
    CCachesCleared& operator=(const CCachesCleared&) = delete;
};

std::string ReadAll(CFile& file) {
    // A single Read of at most 256 bytes is enough for every entry these tests use; the string is
    // shrunk to the count returned.
    std::string bytes(256, '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

// The tests use an entry at offset 10 with size 8, which covers "ABCDEFGH": offset 10 holds 'A'
// and offset 17 holds 'H'.
const std::string kArchiveBytes = "0123456789ABCDEFGHIJKLMNOPQRSTUV";  // 32 bytes

TEST(CPackFile, PlainFileIsAWholeFileEntry) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("image/sky.png", "0123456789");
    CPackFile file;
    // Open returns false on success; the native path with '/' is accepted, and the whole file
    // becomes the entry, starting at 0.
    ASSERT_FALSE(file.Open(dir.Native("image/sky.png")));
    EXPECT_EQ(file.GetPath(), dir.Engine("image/sky.png")) << "`/` becomes `\\`";
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(ReadAll(file), "0123456789");
    EXPECT_EQ(file.Tell(), 10) << "after reading the whole entry";
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

TEST(CPackFile, PlainFilesAreFoundIgnoringCase) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("bg/sky.png", "sky");
    CPackFile file;
    // The folder and file are found whatever their case on disk, yet GetPath keeps the case that
    // was asked for.
    ASSERT_FALSE(file.Open(dir.Native("BG/Sky.png")));
    EXPECT_EQ(ReadAll(file), "sky");
    EXPECT_EQ(file.GetPath(), dir.Engine("BG/Sky.png"));
}

TEST(CPackFile, ClosedObjectReportsNothingOpen) {
    // A default-constructed object has nothing open: Read gives 0, GetSize gives 0, and Seek, Tell
    // and Close report -1.
    CPackFile file;
    char byte = 'x';
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Seek(0, CFile::kSeekSet), -1);
    EXPECT_EQ(file.Seek(0, CFile::kSeekCurrent), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Close(), -1);
}

TEST(CPackFile, CloseForgetsTheEntry) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    CTestPackFile file;
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    // OpenEntry takes the name to report, the entry's location as {archive path, offset, size} and
    // the shared archive, and returns false on success.
    ASSERT_FALSE(file.OpenEntry("bg\\sky.png", {dir.Engine("archive.pfs"), 10, 8}, archive));
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(file.GetPath(), "");
    // Close also releases the object's share of the archive index, not just the position.
    EXPECT_EQ(file.Archive(), nullptr);
}

TEST(CPackFile, OpensAnEntryInsideAnArchive) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    CTestPackFile file;
    ASSERT_FALSE(file.OpenEntry("bg\\sky.png", {dir.Engine("archive.pfs"), 10, 8}, archive));
    EXPECT_EQ(file.GetPath(), "bg\\sky.png") << "the requested name, not the archive's";
    EXPECT_EQ(file.GetArchivePath(), dir.Engine("archive.pfs"));
    EXPECT_EQ(file.Archive(), archive);
    EXPECT_EQ(file.GetSize(), 8);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(ReadAll(file), "ABCDEFGH") << "reads stop at the entry end";
    EXPECT_EQ(file.Tell(), 8);

    // Opening an entry in a missing file fails, and the entry opened before it is no longer open
    // either, so Tell reports -1.
    EXPECT_TRUE(file.OpenEntry("x", {dir.Engine("missing.pfs"), 0, 1}, archive));
    EXPECT_EQ(file.Tell(), -1);
}

// Seek and Tell inside the entry at offset 10, size 8 of a 32-byte file.
TEST(CPackFile, SeeksAndTellsRelativeToTheEntry) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    struct SCase {
        const char* what;
        int64_t start;  // entry position before the call
        int64_t offset;
        int origin;
        int result;
        int64_t tell;   // Tell() after the call
        const char* next;  // what Read then returns
    };
    // Worked cases: a set to 3 reaches file offset 13, 'D'. A set to -11 would reach file offset
    // -1, so it fails and the position stays at 0. Set and end seeks that land outside the entry
    // but inside the file succeed, after which Tell gives -1 and Read gives nothing. A current
    // seek out of the entry, or a current huge seek, returns 0 and leaves the position at 5, while
    // a set huge seek (INT64_MAX plus the offset 10 cannot be held) and an unknown origin return
    // -1.
    const SCase cases[] = {
        {"set", 0, 3, CFile::kSeekSet, 0, 3, "DEFGH"},
        {"set to end", 0, 8, CFile::kSeekSet, 0, 8, ""},
        {"set before the entry (unchecked)", 0, -2, CFile::kSeekSet, 0, -1, ""},
        {"set past the entry (unchecked)", 0, 9, CFile::kSeekSet, 0, -1, ""},
        {"set before the file", 0, -11, CFile::kSeekSet, -1, 0, "ABCDEFGH"},
        {"end", 0, -2, CFile::kSeekEnd, 0, 6, "GH"},
        {"end past the entry (unchecked)", 0, 1, CFile::kSeekEnd, 0, -1, ""},
        {"current back", 5, -3, CFile::kSeekCurrent, 0, 2, "CDEFGH"},
        {"current back to the start", 5, -5, CFile::kSeekCurrent, 0, 0, "ABCDEFGH"},
        {"current back out of the entry", 5, -10, CFile::kSeekCurrent, 0, 5, "FGH"},
        {"current one before the entry", 5, -6, CFile::kSeekCurrent, 0, 5, "FGH"},
        {"current forward to the end", 5, 3, CFile::kSeekCurrent, 0, 8, ""},
        {"current past the end", 5, 4, CFile::kSeekCurrent, 0, 5, "FGH"},
        {"current huge", 5, INT64_MAX, CFile::kSeekCurrent, 0, 5, "FGH"},
        {"set huge", 5, INT64_MAX, CFile::kSeekSet, -1, 5, "FGH"},
        {"unknown origin", 5, 0, 7, -1, 5, "FGH"},
    };
    // Each case opens a fresh object and first sets its start position, so cases cannot affect
    // each other.
    for (const SCase& c : cases) {
        CTestPackFile file;
        ASSERT_FALSE(file.OpenEntry("entry", {dir.Engine("archive.pfs"), 10, 8}, archive));
        ASSERT_EQ(file.Seek(c.start, CFile::kSeekSet), 0);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.what;
        EXPECT_EQ(file.Tell(), c.tell) << c.what;
        EXPECT_EQ(ReadAll(file), c.next) << c.what;
    }
}

TEST(CPackFile, SeekOutsideAPlainFileDoesNotMove) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("plain.bin", "0123456789");
    CPackFile file;
    ASSERT_FALSE(file.Open(dir.Engine("plain.bin")));
    ASSERT_EQ(file.Seek(5, CFile::kSeekSet), 0);
    // With a plain file, a current seek to -5 or to 11 returns 0 but leaves the position at 5,
    // while an end seek by 0 goes to the size, 10.
    EXPECT_EQ(file.Seek(-10, CFile::kSeekCurrent), 0);
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(file.Seek(6, CFile::kSeekCurrent), 0);
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(file.Seek(0, CFile::kSeekEnd), 0);
    EXPECT_EQ(file.Tell(), 10);
}

TEST(CPackFile, CloneWithStateCopiesTheEntryAndSharesTheStream) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    CTestPackFile file;
    ASSERT_FALSE(file.OpenEntry("entry", {dir.Engine("archive.pfs"), 10, 8}, archive));
    char buffer[2];
    ASSERT_EQ(file.Read(buffer, 2), 2u);

    std::unique_ptr<CFile> clone = file.Clone(true);
    // The clone must itself be a CPackFile, so that its entry fields can be read back.
    auto* pack = dynamic_cast<CPackFile*>(clone.get());
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetPath(), "entry");
    EXPECT_EQ(pack->GetArchivePath(), dir.Engine("archive.pfs"));
    EXPECT_EQ(pack->GetSize(), 8);
    EXPECT_EQ(pack->Tell(), 2);
    // After the original closes, the clone still reads from position 2 through the stream they
    // share.
    file.Close();
    EXPECT_EQ(ReadAll(*pack), "CDEFGH");
}

TEST(CPackFile, OpenClosesTheOldEntryFirst) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    dir.Write("plain.bin", "plain");
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    CTestPackFile file;
    ASSERT_FALSE(file.OpenEntry("entry", {dir.Engine("archive.pfs"), 10, 8}, archive));
    // Opening a plain file on an object that holds an archive entry drops the entry first, so no
    // archive path is left over.
    ASSERT_FALSE(file.Open(dir.Engine("plain.bin")));
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_EQ(ReadAll(file), "plain");
    // A failed open leaves nothing open: the size is 0 and Tell reports -1.
    EXPECT_TRUE(file.Open(dir.Engine("missing.bin")));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Tell(), -1);
}

TEST(CPackFile, NamesFoundNowhereAreRememberedUntilCleared) {
    CCachesCleared caches;
    CTempDir dir;
    CPackFile file;
    EXPECT_TRUE(file.Open(dir.Native("image/missing.png")));
    // The miss is recorded under the engine form with '\\', and the native '/' form is not a key.
    EXPECT_TRUE(IsKnownMissingName(dir.Engine("image/missing.png"))) << "remembered `\\` separated";
    EXPECT_FALSE(IsKnownMissingName(dir.Native("image/missing.png")));
    EXPECT_TRUE(file.Open("nofolder.png"));
    // A name with no folder part fails without being recorded, as the next check shows.
    EXPECT_FALSE(IsKnownMissingName("nofolder.png")) << "a name without a folder never reaches the cache";
    ClearFileCaches();
    EXPECT_FALSE(IsKnownMissingName(dir.Engine("image/missing.png")));
}

TEST(CPackFile, APlainFileWinsOverTheMissingNameCache) {
    CCachesCleared caches;
    CTempDir dir;
    CPackFile file;
    ASSERT_TRUE(file.Open(dir.Engine("image/late.png")));
    dir.Write("image/late.png", "late");
    // A file created after a recorded miss is still found, so the missing-name cache does not hide
    // files that appear on disk.
    ASSERT_FALSE(file.Open(dir.Engine("image/late.png")));
    EXPECT_EQ(ReadAll(file), "late");
}

TEST(CPackFile, ClearingTheCachesKeepsOpenEntriesReadable) {
    CCachesCleared caches;
    CTempDir dir;
    dir.Write("archive.pfs", kArchiveBytes);
    auto archive = Unscrambled(dir.Engine("archive.pfs"));
    CTestPackFile file;
    ASSERT_FALSE(file.OpenEntry("entry", {dir.Engine("archive.pfs"), 10, 8}, archive));
    ClearFileCaches();
    // Once the caches are cleared, the archive can no longer be found by path, but the open entry
    // still holds the same index and reads as before.
    EXPECT_EQ(CTestPackFile::FindCachedArchive(dir.Engine("archive.pfs")), nullptr);
    EXPECT_EQ(file.Archive(), archive);
    EXPECT_EQ(ReadAll(file), "ABCDEFGH");
}

}  // namespace
}  // namespace korvane
