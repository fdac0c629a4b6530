// Tests of CFile: reading plain files by engine path.
#include "fs/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fs/charset.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Open descriptors of this process, to see streams really close.
int OpenDescriptorCount() {
    int count = 0;
    // Only differences between counts are compared, so any entries that are always present do not
    // matter.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

std::string ReadAll(CFile& file) {
    std::string bytes(256, '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(CFile, ClosedObjectReportsNothingOpen) {
    CFile file;
    char byte = 'x';
    // The byte stays 'x': a closed file writes nothing into the buffer.
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(byte, 'x');
    // Failing calls here return -1 while Read returns 0 bytes; Open, by contrast, returns true on
    // failure.
    EXPECT_EQ(file.Seek(0, CFile::kSeekSet), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.GetPath(), "");
}

TEST(CFile, ReadsSeeksAndTellsAnOpenFile) {
    CTempDir dir;
    dir.Write("data.bin", "0123456789");
    CFile file;
    std::string path = dir.Engine("data.bin");
    ASSERT_FALSE(file.Open(path));
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetSize(), 10);
    // GetSize leaves the position where it was: 0 right after the open, and 7 after the later
    // seek.
    EXPECT_EQ(file.Tell(), 0) << "GetSize must seek back";

    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.Seek(2, CFile::kSeekCurrent), 0);
    EXPECT_EQ(file.Tell(), 6);
    // kSeekEnd counts from the size: 10 - 3 = 7.
    EXPECT_EQ(file.Seek(-3, CFile::kSeekEnd), 0);
    EXPECT_EQ(file.Tell(), 7);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 7);
    // Asking for 16 bytes at position 7 of 10 gives 3; the next read gives 0.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u) << "a read past the end returns fewer bytes";
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.Seek(1, CFile::kSeekSet), 0);
    EXPECT_EQ(file.Tell(), 1);
    EXPECT_EQ(file.Seek(-1, CFile::kSeekSet), -1) << "before the start";
    EXPECT_EQ(file.Seek(0, 3), -1) << "unknown origin";

    // Close returns 0 the first time and -1 once nothing is open.
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Close(), -1);
}

TEST(CFile, OpenClosesTheOldStreamFirst) {
    // Skipped where /proc is absent, since the check needs the descriptor listing.
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no descriptor listing here";
    CTempDir dir;
    dir.Write("a.txt", "first");
    dir.Write("b.txt", "second");
    CFile file;
    int before = OpenDescriptorCount();
    ASSERT_FALSE(file.Open(dir.Engine("a.txt")));
    // Each open file holds one descriptor. The second Open must release the first, or the count
    // would be before + 2.
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    ASSERT_FALSE(file.Open(dir.Engine("b.txt")));
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(ReadAll(file), "second");

    // A failed Open still closes what was open.
    EXPECT_TRUE(file.Open(dir.Engine("missing.txt")));
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(file.Tell(), -1);
}

TEST(CFile, CloneWithStateSharesTheOpenStream) {
    if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no descriptor listing here";
    CTempDir dir;
    dir.Write("data.bin", "abcdef");
    int before = OpenDescriptorCount();
    CFile file;
    ASSERT_FALSE(file.Open(dir.Engine("data.bin")));
    char buffer[8] = {};
    ASSERT_EQ(file.Read(buffer, 2), 2u);

    // Clone(true) shares the one stream, so the clone sees position 2. The stream stays open until
    // its last holder closes: after the original's Close the count is still before + 1.
    std::unique_ptr<CFile> clone = file.Clone(true);
    EXPECT_EQ(clone->GetPath(), file.GetPath());
    EXPECT_EQ(clone->Tell(), 2) << "one stream, one position";
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadAll(*clone), "cdef") << "closing the original must not close the clone's stream";
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(clone->Close(), 0);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(CFile, CloneWithoutStateIsClosed) {
    CTempDir dir;
    dir.Write("data.bin", "abc");
    CFile file;
    ASSERT_FALSE(file.Open(dir.Engine("data.bin")));
    std::unique_ptr<CFile> clone = file.Clone(false);
    EXPECT_EQ(clone->GetPath(), "");
    EXPECT_EQ(clone->Tell(), -1);
    // The original keeps its own stream, still at position 0.
    EXPECT_EQ(file.Tell(), 0);
}

TEST(CFile, CopiesTheEngineCharsetAtConstruction) {
    CEngineCharsetScope scope(ECharset::Utf8);
    CFile file;
    EXPECT_EQ(file.GetCharset(), ECharset::Utf8);
    SetEngineCharset(ECharset::ShiftJis);
    // Later changes to the engine charset do not reach existing files, and Clone(true) carries the
    // file's own charset.
    EXPECT_EQ(file.GetCharset(), ECharset::Utf8);
    EXPECT_EQ(file.Clone(true)->GetCharset(), ECharset::Utf8);
    file.SetCharset(ECharset::EucJp);
    EXPECT_EQ(file.GetCharset(), ECharset::EucJp);
}

TEST(CFile, OpensWithBackwardOrForwardSlashes) {
    CTempDir dir;
    dir.Write("image/bg/sky.png", "sky");
    std::string backward = dir.Engine("image/bg/sky.png");
    // This is the host path with '/' separators; both forms open, and GetPath returns each as it
    // was given.
    std::string forward = (dir.Path() / "image/bg/sky.png").string();
    for (const std::string& path : {backward, forward}) {
        CFile file;
        ASSERT_FALSE(file.Open(path)) << path;
        EXPECT_EQ(ReadAll(file), "sky");
        EXPECT_EQ(file.GetPath(), path);
    }
}

TEST(CFile, FindsFilesIgnoringCase) {
    CTempDir dir;
    dir.Write("bg/sky.png", "sky");
    CFile file;
    std::string requested = dir.Engine("BG/Sky.png");
    ASSERT_FALSE(file.Open(requested));
    EXPECT_EQ(ReadAll(file), "sky");
    EXPECT_EQ(file.GetPath(), requested) << "the path stays as requested";

    // Each of these fails: an unknown name, an unknown folder, a file used as a folder, and a name
    // without its extension. Names match as whole steps, not by prefix.
    for (const char* missing : {"BG/Sea.png", "FG/Sky.png", "BG/Sky.png/x", "BG/Sky"}) {
        EXPECT_TRUE(file.Open(dir.Engine(missing))) << missing;
    }
}

TEST(CFile, CaseInsensitiveLookupSeesFolderChanges) {
    CTempDir dir;
    dir.Write("bg/sea.png", "sea");
    CFile file;
    // The first open misses. The later opens show that a file written afterwards is found and a
    // removed file is missed again.
    EXPECT_TRUE(file.Open(dir.Engine("BG/Sky.png")));  // the folder listing is now known
    dir.Write("bg/sky.png", "sky");
    ASSERT_FALSE(file.Open(dir.Engine("BG/Sky.png")));
    EXPECT_EQ(ReadAll(file), "sky");
    fs::remove(dir.Path() / "bg/sky.png");
    EXPECT_TRUE(file.Open(dir.Engine("BG/Sky.png")));
}

TEST(CFile, CaseMatchesPreferExactNameThenByteOrder) {
    CTempDir dir;
    dir.Write("Sky.png", "mixed");
    dir.Write("SKY.png", "upper");
    CFile file;
    // An exact match wins over case-insensitive ones.
    ASSERT_FALSE(file.Open(dir.Engine("Sky.png")));
    EXPECT_EQ(ReadAll(file), "mixed");
    // Neither is "sky.png"; "SKY.png" sorts first ('K' < 'k').
    ASSERT_FALSE(file.Open(dir.Engine("sky.png")));
    EXPECT_EQ(ReadAll(file), "upper");
}

TEST(CFile, DirectoriesDoNotOpen) {
    CTempDir dir;
    dir.Write("folder/file.txt", "x");
    CFile file;
    // A folder fails to open, whether named exactly or in another case.
    EXPECT_TRUE(file.Open(dir.Engine("folder")));
    EXPECT_TRUE(file.Open(dir.Engine("FOLDER")));
}

TEST(CFile, ZeroByteInPathFails) {
    CTempDir dir;
    dir.Write("a", "a");
    CFile file;
    // The std::string length constructor keeps the zero byte, which a plain literal would end at.
    std::string path = dir.Engine("a") + std::string("\0b", 2);
    EXPECT_TRUE(file.Open(path)) << "the name must not be cut at the zero byte";
}

// 表 is 0x95 0x5C in code page 932: its trail byte is a backslash.
TEST(CFile, ShiftJisPathsReachTheDiskAsUtf8) {
    CTempDir dir;
    dir.Write("表/表.txt", "hyou");
    const std::string hyou = "\x95\x5C";
    std::string path = dir.Engine("") + hyou + "\\" + hyou + ".txt";
    // Under both ShiftJis and EucJp these bytes open the file stored on disk under its UTF-8 name.
    for (ECharset charset : {ECharset::ShiftJis, ECharset::EucJp}) {
        CEngineCharsetScope scope(charset);
        CFile file;
        ASSERT_FALSE(file.Open(path)) << int(charset);
        EXPECT_EQ(ReadAll(file), "hyou");
    }
    CEngineCharsetScope scope(ECharset::Utf8);
    CFile utf8;
    EXPECT_TRUE(utf8.Open(path)) << "UTF-8 paths are not converted";
    // Under UTF-8 the bytes are used as they are and miss; the UTF-8 spelling opens.
    ASSERT_FALSE(utf8.Open(dir.Engine("表/表.txt")));
    EXPECT_EQ(ReadAll(utf8), "hyou");
}

}  // namespace
}  // namespace korvane
