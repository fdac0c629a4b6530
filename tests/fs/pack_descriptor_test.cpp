// Tests of archive entries read through one shared descriptor per archive file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fs/korvane_pack_file.h"
#include "fs/pack_file.h"
#include "fs/pack_writer.h"
#include "fs/root_pack.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A fresh game folder made the current directory, with empty file caches;
// everything is restored afterwards.
class CGame {
public:
    // The old current directory and root pack name are saved before anything changes so the
    // destructor can put them back; mkdtemp fills in the trailing XXXXXX in place and creates the
    // folder, and the caches are emptied so no archive or missing name from an earlier test can
    // answer here.
    CGame() : m_saved(fs::current_path()), m_savedRoot(GetRootPackPath()) {
        std::string pattern = testing::TempDir() + "korvane_packfd_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
        fs::current_path(m_path);
        SetRootPackPath("root.pfs");
        ClearFileCaches();
    }
    ~CGame() {
        // Caches are cleared before the folder is removed, so the caches hold no archive from this
        // folder while it is deleted; the error_code overloads keep the destructor from throwing.
        ClearFileCaches();
        SetRootPackPath(m_savedRoot);
        std::error_code ignored;
        fs::current_path(m_saved, ignored);
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    const fs::path& Path() const { return m_path; }
    void Write(const std::string& relative, const std::string& bytes) const {
        // The parent folders are created first, so a relative name such as "data/a.bin" works in a
        // fresh folder; trunc makes a second write replace the bytes rather than append.
        fs::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Writes the root pack beside and then renames it into place, as an
    // update replaces a file that may be open.
    void ReplaceRootPack(const std::vector<SPackWriterEntry>& entries, int version) const {
        std::string bytes;
        std::string error;
        // BuildPack reports failure by returning true and fills `error`; a fatal assertion here
        // returns only from this helper, so callers go on even if the build failed.
        ASSERT_FALSE(BuildPack(entries, version, 0, &bytes, &error)) << error;
        Write("root.pfs.new", bytes);
        // The rename swaps the directory entry, so a descriptor already open on the old root.pfs
        // keeps reading the old bytes, which ClearCacheServesAReplacedArchive depends on.
        fs::rename(m_path / "root.pfs.new", m_path / "root.pfs");
    }
    // An hour back: the folder's listing is then kept between opens.
    void Age() const { fs::last_write_time(m_path, fs::file_time_type::clock::now() - std::chrono::hours(1)); }

private:
    fs::path m_saved;
    std::string m_savedRoot;
    fs::path m_path;
};

// Only the difference between two counts is compared, so any descriptor the listing itself uses
// cancels out.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

std::string ReadAll(CFile& file) {
    std::string bytes;
    char buffer[4096];
    // Read returns the byte count and 0 at the entry end, so entries larger than 4096 bytes come
    // back whole over several calls.
    for (size_t count; (count = file.Read(buffer, sizeof(buffer))) > 0;) bytes.append(buffer, count);
    return bytes;
}

std::string EntryName(int i) { return "data\\" + std::to_string(i) + ".bin"; }
// Each entry has its own length and content: entry 27 is 127 copies of 'b' followed by "27", so a
// read from the wrong entry or offset cannot match.
std::string EntryBytes(int i) { return std::string(size_t(100 + i), char('a' + i % 26)) + std::to_string(i); }

TEST(CPackFile, EntriesShareTheirArchiveDescriptorPastClearCache) {
    // Descriptors are counted through /proc/self/fd; where that listing does not exist, the test
    // is skipped rather than failed.
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no descriptor listing here";
    CGame game;
    std::vector<SPackWriterEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back({EntryName(i), EntryBytes(i)});
    game.ReplaceRootPack(entries, 9);
    // The baseline is taken after the pack is written and before any entry opens, so only
    // descriptors the opens add are counted.
    const int before = OpenDescriptorCount();

    std::vector<std::unique_ptr<CKorvanePackFile>> open;
    for (int i = 0; i < 40; ++i) {
        open.push_back(std::make_unique<CKorvanePackFile>());
        ASSERT_FALSE(open.back()->Open(EntryName(i))) << i;
    }
    EXPECT_EQ(OpenDescriptorCount(), before + 1) << "one descriptor for the archive, none per entry";

    ClearFileCaches();
    // After the caches let go, the open entries must still share the one archive; reading them in
    // reverse order shows that each entry keeps its own position and that reads do not depend on
    // open order.
    for (int i = 39; i >= 0; --i) EXPECT_EQ(ReadAll(*open[size_t(i)]), EntryBytes(i)) << i;
    open.clear();
    EXPECT_EQ(OpenDescriptorCount(), before) << "the last entry closes the archive the cache let go";
}

TEST(CPackFile, ClearCacheServesAReplacedArchive) {
    CGame game;
    game.ReplaceRootPack({{"a.txt", "old bytes"}, {"b.txt", "old b"}}, 8);
    CKorvanePackFile early;
    ASSERT_FALSE(early.Open("a.txt"));
    char first[3];
    // Three bytes are read before the archive is replaced, so the rest of this entry must later
    // come from the old file.
    ASSERT_EQ(early.Read(first, 3), 3u);

    game.ReplaceRootPack({{"a.txt", "new, longer bytes"}, {"c.txt", "new c"}}, 8);
    CKorvanePackFile file;
    // Open returns false on success: b.txt no longer exists in the new file, yet it is still found
    // through the index cached before the rename.
    ASSERT_FALSE(file.Open("b.txt")) << "the cached index still answers, from the file it was read from";
    EXPECT_EQ(ReadAll(file), "old b");

    ClearFileCaches();
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(ReadAll(file), "new, longer bytes");
    // Open returns true here because the reloaded index has no b.txt.
    EXPECT_TRUE(file.Open("b.txt"));
    ASSERT_FALSE(file.Open("c.txt"));
    EXPECT_EQ(ReadAll(file), "new c");
    EXPECT_EQ(std::string(first, 3) + ReadAll(early), "old bytes") << "an open entry reads on in its own archive";
}

TEST(CPackFile, APlainFileCreatedAfterAnArchiveHitWins) {
    CGame game;
    game.ReplaceRootPack({{"data\\a.bin", "from the archive"}, {"b.bin", "archived b"}}, 6);
    // With the folder's listing kept between opens, the plain files written below must still be
    // found ahead of the archive entries.
    game.Age();
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open("data\\a.bin"));
    EXPECT_EQ(ReadAll(file), "from the archive");
    EXPECT_TRUE(file.Open("B.BIN")) << "no plain file of any case; archive names are exact";
    ASSERT_FALSE(file.Open("b.bin"));
    EXPECT_EQ(ReadAll(file), "archived b");

    game.Write("data/a.bin", "plain a");
    game.Write("B.bin", "plain b");
    // The plain file was written with '/' but is found under the archive's '\\' name, and an empty
    // archive path marks it as a plain file.
    ASSERT_FALSE(file.Open("data\\a.bin"));
    EXPECT_EQ(ReadAll(file), "plain a");
    EXPECT_EQ(file.GetArchivePath(), "");
    ASSERT_FALSE(file.Open("b.bin"));
    EXPECT_EQ(ReadAll(file), "plain b") << "a plain file of another case still comes first";
}

TEST(CPackFile, AnArchiveCutShortAfterLoadingReadsOnlyWhatIsLeft) {
    CGame game;
    const std::string bytes(300, 'x');
    game.ReplaceRootPack({{"entry", bytes}}, 8);
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open("entry"));
    const uintmax_t size = fs::file_size(game.Path() / "root.pfs");
    // The size is read after Open, so the cut is taken from the file as built; the entry's 300
    // bytes are the last in the file, and cutting 100 leaves its first 200.
    fs::resize_file(game.Path() / "root.pfs", size - 100);  // the entry's bytes end the file

    std::string read(400, '\0');
    // A 400-byte request returns only the 200 bytes still on disk, and the result is shrunk to
    // that count.
    read.resize(file.Read(read.data(), read.size()));
    EXPECT_EQ(read, bytes.substr(0, 200));
    EXPECT_EQ(file.Tell(), 200);
    EXPECT_EQ(file.GetSize(), 300) << "the entry keeps its indexed size";
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

TEST(CPackFile, ClonesOfAnEntryMoveOnePosition) {
    CGame game;
    game.ReplaceRootPack({{"entry", "0123456789"}}, 9);
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open("entry"));
    // With version 9 the stored bytes are scrambled, and Clone(true) shares one position between
    // both objects.
    std::unique_ptr<CFile> clone = file.Clone(true);
    char buffer[4] = {};
    ASSERT_EQ(file.Read(buffer, 2), 2u);
    ASSERT_EQ(clone->Read(buffer, 3), 3u);
    // The clone starts where the original stopped, at 2, so it reads entry bytes 2 to 4 and
    // descrambles them with the key at that position.
    EXPECT_EQ(std::string(buffer, 3), "234") << "descrambled at the shared position";
    EXPECT_EQ(file.Tell(), 5);
    ASSERT_EQ(file.Close(), 0);
    // Closing the original leaves the clone open at the shared position 5, so it reads the last
    // five bytes.
    EXPECT_EQ(clone->Tell(), 5);
    EXPECT_EQ(ReadAll(*clone), "56789");
}

}  // namespace
}  // namespace korvane
