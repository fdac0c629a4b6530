// Tests of magic paths and of CKorvanePackFile, which opens them.
#include "fs/magic_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fs/korvane_pack_file.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Reads at most 256 bytes, enough for the short test contents, then shrinks the string to the
// count Read returns.
std::string ReadAll(CFile& file) {
    std::string bytes(256, '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(MagicPath, ExpandsTheNameBeforeTheFirstSeparator) {
    // Every test that edits the global magic-path map holds a CMagicPathScope so the map is put
    // back on exit, as ScopeRestoresTheMap checks.
    CMagicPathScope restore;
    ClearMagicPaths();
    SetMagicPath("save", "D:\\data");
    SetMagicPath("\x95\x5C", "hyou");  // 表: its trail byte must not end the name
    struct SCase {
        const char* path;
        bool failed;
        const char* expanded;
    };
    // The name runs from the colon to the first separator of either kind and must match a mapped
    // name exactly, case included; an empty or unknown name fails. A path without a leading colon
    // passes through unchanged.
    const SCase cases[] = {
        {":save\\x.dat", false, "D:\\data\\x.dat"},
        {":save", false, "D:\\data"},
        {":save/x.dat", false, "D:\\data/x.dat"},
        {":save\\", false, "D:\\data\\"},
        {":/x", true, ""},
        {":\\x", true, ""},
        {":", true, ""},
        {":other\\x.dat", true, ""},
        {":savex\\y", true, ""},
        {":SAVE\\x.dat", true, ""},
        {":\x95\x5C\\a", false, "hyou\\a"},
        {"save\\x.dat", false, "save\\x.dat"},
        {"", false, ""},
    };
    for (const SCase& c : cases) {
        std::string expanded = "unset";
        // ExpandMagicPath returns true on failure. Only the name is replaced and the rest is kept
        // as written, so ":save/x.dat" becomes "D:\data/x.dat" with its forward slash.
        bool failed = ExpandMagicPath(c.path, ECharset::ShiftJis, &expanded);
        EXPECT_EQ(failed, c.failed) << c.path;
        if (!c.failed) {
            EXPECT_EQ(expanded, c.expanded) << c.path;
        }
    }
}

TEST(MagicPath, AnEmptyNameNeverExpandsEvenWhenMapped) {
    CMagicPathScope restore;
    SetMagicPath("", "D:\\data");
    std::string expanded;
    // Even with "" mapped, a colon followed directly by a separator fails.
    EXPECT_TRUE(ExpandMagicPath(":/x", ECharset::Utf8, &expanded));
}

TEST(MagicPath, EmptyPathRemovesTheName) {
    CMagicPathScope restore;
    ClearMagicPaths();
    SetMagicPath("save", "a");
    SetMagicPath("cache", "b");
    SetMagicPath("save", "c");
    // A second SetMagicPath for "save" replaces its value rather than adding an entry.
    EXPECT_EQ(GetMagicPaths(), (CMagicPathMap{{"cache", "b"}, {"save", "c"}}));
    SetMagicPath("save", "");
    EXPECT_EQ(FindMagicPath("save"), std::nullopt);
    EXPECT_EQ(FindMagicPath("cache"), "b");
    ClearMagicPaths();
    EXPECT_TRUE(GetMagicPaths().empty());
}

TEST(MagicPath, ScopeRestoresTheMap) {
    ClearMagicPaths();
    SetMagicPath("kept", "x");
    {
        CMagicPathScope restore;
        ClearMagicPaths();
        SetMagicPath("temporary", "y");
    }
    EXPECT_EQ(GetMagicPaths(), (CMagicPathMap{{"kept", "x"}}));
    ClearMagicPaths();
}

TEST(CKorvanePackFile, OpensMagicPaths) {
    CTempDir dir;
    dir.Write("data/x.dat", "magic");
    CMagicPathScope restore;
    // A name may map to a folder or, as with "file", straight to a file.
    SetMagicPath("save", dir.Engine("data"));
    SetMagicPath("file", dir.Engine("data/x.dat"));
    // ":save\\X.DAT" opens too, because the expanded path is looked up ignoring case, as with
    // plain CFile opens.
    for (const char* path : {":save\\x.dat", ":save/x.dat", ":save\\X.DAT", ":file"}) {
        CKorvanePackFile file;
        ASSERT_FALSE(file.Open(path)) << path;
        EXPECT_EQ(ReadAll(file), "magic") << path;
        EXPECT_EQ(file.GetSize(), 5);
    }
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open(":save/x.dat"));
    EXPECT_EQ(file.GetPath(), dir.Engine("data/x.dat")) << "the expanded path, `\\` separated";
}

TEST(CKorvanePackFile, UnresolvedMagicPathsFailAndCloseTheOldStream) {
    struct SClearCaches {
        ~SClearCaches() { ClearFileCaches(); }  // the missing name below is remembered
    } clearCaches;
    CTempDir dir;
    dir.Write("data/x.dat", "magic");
    CMagicPathScope restore;
    SetMagicPath("save", dir.Engine("data"));
    SetMagicPath("", dir.Engine("data"));
    // Each path fails after a good open, and Tell and GetPath then show the earlier stream was
    // closed. ":save\\missing.dat" fails on the file, not on the name.
    for (const char* path : {":/x.dat", ":", ":unknown\\x.dat", ":save\\missing.dat"}) {
        CKorvanePackFile file;
        ASSERT_FALSE(file.Open(":save\\x.dat"));
        EXPECT_TRUE(file.Open(path)) << path;
        EXPECT_EQ(file.Tell(), -1) << path;
        EXPECT_EQ(file.GetPath(), "") << path;
    }
}

TEST(CKorvanePackFile, CloneKeepsTheClassAndTheEntry) {
    CTempDir dir;
    dir.Write("x.dat", "abcdef");
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open(dir.Engine("x.dat")));
    char buffer[2];
    ASSERT_EQ(file.Read(buffer, 2), 2u);
    // Clone(true) keeps the dynamic class and the open state, read position 2 included.
    // Clone(false) gives a closed object of the same class, whose GetSize is 0 where a closed
    // plain CFile reports -1.
    std::unique_ptr<CFile> clone = file.Clone(true);
    ASSERT_NE(dynamic_cast<CKorvanePackFile*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetSize(), 6);
    EXPECT_EQ(clone->Tell(), 2);
    std::unique_ptr<CFile> empty = file.Clone(false);
    ASSERT_NE(dynamic_cast<CKorvanePackFile*>(empty.get()), nullptr);
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(empty->Tell(), -1);
}

}  // namespace
}  // namespace korvane
