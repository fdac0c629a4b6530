// Tests of name resolution through pack archives: the root pack, patches, prefix archives, caches and descrambling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fs/charset.h"
#include "fs/korvane_pack_file.h"
#include "fs/magic_path.h"
#include "fs/pack_file.h"
#include "fs/pack_writer.h"
#include "fs/root_pack.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A fresh folder, made the current directory (relative game names resolve
// against it, as against the game folder) and removed afterwards.
class CGameFolder {
public:
    // Saves the working folder and the root pack path before changing either, so the destructor
    // can put both back for the next test.
    CGameFolder() : m_saved(fs::current_path()), m_savedRoot(GetRootPackPath()) {
        std::string pattern = testing::TempDir() + "korvane_packres_XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in place with a unique suffix and creates that
        // folder; m_path is set only when it succeeds.
        if (mkdtemp(pattern.data())) m_path = pattern;
        fs::current_path(m_path);
        // Caches left by an earlier test may hold indexes or missing names from another folder;
        // clearing them makes every lookup in this test go to this folder's files.
        ClearFileCaches();
    }
    ~CGameFolder() {
        // Clears before the root pack path is restored, so no index or missing name from this
        // folder outlives the test.
        ClearFileCaches();
        SetRootPackPath(m_savedRoot);
        std::error_code ignored;
        // The error_code overloads keep the destructor from throwing if the saved folder or the
        // temporary folder can no longer be reached.
        fs::current_path(m_saved, ignored);
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    CGameFolder(const CGameFolder&) = delete;
    CGameFolder& operator=(const CGameFolder&) = delete;

    // The absolute native path of a name inside the folder; tests compare it with GetArchivePath
    // for archives found through the root pack path.
    std::string Native(const std::string& relative) const { return (m_path / relative).string(); }
    void Write(const std::string& relative, const std::string& bytes) const {
        // Creates parent folders first, so nested names such as "image/bg.pfs" or "a/b.pfs" can be
        // written directly.
        fs::create_directories((m_path / relative).parent_path());
        // trunc makes a rewrite replace the whole file, as when a broken root.pfs is later written
        // again as a good archive.
        std::ofstream(m_path / relative, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string ReadNative(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // BuildPack returns false on success and leaves its message in `error` otherwise; the ASSERT
    // on failure returns only from this helper, so the caller goes on.
    void WriteArchive(const std::string& relative, const std::vector<SPackWriterEntry>& entries, int version) const {
        std::string bytes;
        std::string error;
        // Base offset 0: the archive starts at byte 0 of its own file.
        ASSERT_FALSE(BuildPack(entries, version, 0, &bytes, &error)) << error;
        Write(relative, bytes);
    }
    // The root pack is "root.pfs" in this folder.
    void WriteRootPack(const std::vector<SPackWriterEntry>& entries, int version) const {
        WriteArchive("root.pfs", entries, version);
        // Points the resolver at the archive just written; until this call the root pack path is
        // whatever the constructor saved.
        SetRootPackPath(Native("root.pfs"));
    }

private:
    fs::path m_saved;
    std::string m_savedRoot;
    fs::path m_path;
};

// Reads in 4096-byte pieces until Read returns 0, so it yields everything from the current
// position to the end of the entry or file.
std::string ReadAll(CFile& file) {
    std::string bytes;
    char buffer[4096];
    for (size_t count; (count = file.Read(buffer, sizeof(buffer))) > 0;) bytes.append(buffer, count);
    return bytes;
}

// Deterministic test bytes; the i / 97 term breaks the 256-byte period of i * 13, and the seed
// gives each version different data, e.g. i = 0 with seed 4 gives byte 28.
std::string Pattern(size_t length, int seed) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = char(uint8_t(i * 13 + size_t(seed) * 7 + i / 97));
    return bytes;
}

// What opening `name` gives: its bytes, or "<missing>".
std::string OpenAndRead(const std::string& name) {
    // Open returns false on success, so a true result means nothing answered the name.
    CKorvanePackFile file;
    if (file.Open(name)) return "<missing>";
    return ReadAll(file);
}

// Each version gets a fresh folder, so a root pack of one version is never served from a cache
// while another is tested.
TEST(CPackFile, OpensRootPackEntriesOfEveryVersion) {
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        CGameFolder game;
        game.WriteRootPack({{"main.iet", "boot"}, {"image\\bg\\sky.png", "sky bytes"}}, version);
        CPackFile file;
        // The entry is stored with `\` separators; opening with `/` must reach it, and GetPath
        // reports the stored spelling.
        ASSERT_FALSE(file.Open("image/bg/sky.png")) << "`/` finds the `\\` entry";
        EXPECT_EQ(file.GetPath(), "image\\bg\\sky.png");
        EXPECT_EQ(file.GetArchivePath(), game.Native("root.pfs"));
        // 9 is the length of "sky bytes".
        EXPECT_EQ(file.GetSize(), 9);
        EXPECT_EQ(ReadAll(file), "sky bytes");
        EXPECT_EQ(OpenAndRead("main.iet"), "boot");
        // A name under an existing folder of the archive but with no entry still fails.
        EXPECT_EQ(OpenAndRead("image\\bg\\none.png"), "<missing>");
    }
}

// Entry names inside an archive must match byte for byte, while a loose file on disk is found
// whatever the case and separators of the request.
TEST(CPackFile, ArchiveLookupsAreExactWhilePlainFilesIgnoreCase) {
    CGameFolder game;
    game.WriteRootPack({{"bg\\sky.png", "packed"}}, 8);
    game.Write("plain/cloud.png", "on disk");
    EXPECT_EQ(OpenAndRead("bg\\sky.png"), "packed");
    // Same entry with different case: not found, because archive lookups are exact.
    EXPECT_EQ(OpenAndRead("BG\\Sky.png"), "<missing>");
    // The loose file "plain/cloud.png" is found although the request differs in case and uses `\`.
    EXPECT_EQ(OpenAndRead("Plain\\CLOUD.png"), "on disk");
}

// A loose file at the same relative name is chosen over the root pack entry; an empty
// GetArchivePath marks a file read from disk.
TEST(CPackFile, APlainFileWinsOverAnArchiveEntry) {
    CGameFolder game;
    game.WriteRootPack({{"bg\\sky.png", "packed"}}, 9);
    game.Write("bg/sky.png", "plain");
    CPackFile file;
    ASSERT_FALSE(file.Open("bg\\sky.png"));
    EXPECT_EQ(file.GetArchivePath(), "");
    EXPECT_EQ(ReadAll(file), "plain");
}

TEST(CPackFile, FindsARootPackAppendedToAnExecutable) {
    CGameFolder game;
    std::string exe = "MZ";
    exe.resize(128, '\0');
    std::string archive;
    std::string error;
    // Built with base 128, so the offsets stored in the archive count from where it starts inside
    // the executable.
    ASSERT_FALSE(BuildPack({{"image\\a.png", "appended"}}, 0, exe.size(), &archive, &error)) << error;
    std::string withBase = exe;
    // 128 fits in one byte; it goes in the low byte of the little-endian word at 0x1C, whose other
    // three bytes are already zero.
    withBase[0x1C] = char(exe.size());  // the base in the executable header
    game.Write("header.exe", withBase + archive);
    std::string atEnd;
    // The second layout: BuildAppendedPack appends the archive and records its base at the end of
    // the file instead of in the header.
    ASSERT_FALSE(BuildAppendedPack(exe, {{"image\\a.png", "appended"}}, 0, &atEnd, &error)) << error;
    game.Write("trailer.exe", atEnd);

    for (const char* name : {"header.exe", "trailer.exe"}) {
        // Clears between the two names so the second executable is read from disk, not answered
        // from the first one's cached index.
        ClearFileCaches();
        SetRootPackPath(game.Native(name));
        EXPECT_EQ(OpenAndRead("image\\a.png"), "appended") << name;
    }
}

// Patches root.pfs.000 to .999 override and add entries, higher numbers
// last; each patched entry is descrambled with its own patch's key.
TEST(CPackFile, MergesNumberedPatches) {
    // The root pack holds a, b, c and e; every patch below either overrides one of them or adds a
    // name the root lacks.
    CGameFolder game;
    game.WriteRootPack({{"a", "root a"}, {"b", "root b"}, {"c", "root c"}, {"e", "root e"}}, 8);
    game.WriteArchive("root.pfs.000", {{"e", "patch 000 e"}}, 5);
    game.WriteArchive("root.pfs.007", {{"a", "patch 007 a"}, {"b", "patch 007 b"}}, 9);
    game.WriteArchive("root.pfs.012", {{"a", "patch 012 a"}, {"d", "patch 012 d"}}, 4);
    game.WriteArchive("root.pfs.500", {{"c", "patch 500 c (stored plainly)"}}, 0);
    game.WriteArchive("root.pfs.999", {{"d", "patch 999 d"}}, 8);
    // Suffixes that are not exactly three digits, as "7" and "0100" here, are not patches, so b
    // must still come from 007.
    game.WriteArchive("root.pfs.7", {{"b", "not a patch name"}}, 8);
    game.WriteArchive("root.pfs.0100", {{"b", "not a patch name"}}, 8);
    // A three-digit name that is no archive must not stop the other patches from loading.
    game.Write("root.pfs.013", "not an archive");
    game.WriteArchive("ROOT.PFS.003", {{"f", "patch 003 f"}}, 6);  // plain files ignore case

    struct SCase {
        const char* name;
        const char* bytes;
        const char* archive;
    };
    // a is in 007 and 012, so the higher number wins; d is only in patches 012 and 999, so 999
    // wins; f exists only in a patch.
    const SCase cases[] = {
        {"a", "patch 012 a", "root.pfs.012"},
        {"b", "patch 007 b", "root.pfs.007"},
        {"c", "patch 500 c (stored plainly)", "root.pfs.500"},
        {"d", "patch 999 d", "root.pfs.999"},
        {"e", "patch 000 e", "root.pfs.000"},
        {"f", "patch 003 f", "root.pfs.003"},
    };
    // Each case also checks GetArchivePath, proving the bytes came from the named patch and were
    // descrambled with that patch's own key.
    for (const SCase& c : cases) {
        CPackFile file;
        ASSERT_FALSE(file.Open(c.name)) << c.name;
        EXPECT_EQ(ReadAll(file), c.bytes) << c.name;
        EXPECT_EQ(file.GetArchivePath(), game.Native(c.archive)) << c.name;
    }

    // ListEntries appends to the vector without clearing it, so the pre-existing "already listed"
    // survives, and merged names appear once each.
    std::vector<std::string> names = {"already listed"};
    CPackFile lister;
    ASSERT_FALSE(lister.ListEntries(game.Native("root.pfs"), &names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "already listed", "b", "c", "d", "e", "f"}));
    // A missing archive makes ListEntries return true, its failure value.
    EXPECT_TRUE(lister.ListEntries(game.Native("none.pfs"), &names));
}

// Versions 4, 5, 8 and 9 scramble entry data.
TEST(CPackFile, ReadsScrambledEntriesInPiecesAsInOne) {
    for (int version : {4, 5, 8, 9}) {
        SCOPED_TRACE("version " + std::to_string(version));
        CGameFolder game;
        const std::string plain = Pattern(300, version);
        // The small "first" entry puts data.bin after other data, so descrambling has to count
        // from data.bin's own first byte, not from the start of the data area.
        game.WriteRootPack({{"first", "x"}, {"data.bin", plain}}, version);

        CPackFile whole;
        ASSERT_FALSE(whole.Open("data.bin"));
        // One read of 107 bytes is the baseline for the split read below.
        std::string once(107, '\0');
        ASSERT_EQ(whole.Read(once.data(), 107), 107u);
        CPackFile pieces;
        ASSERT_FALSE(pieces.Open("data.bin"));
        std::string split(107, '\0');
        // 7 is not a multiple of the 20-byte key, so the second read must continue the key at
        // phase 7 rather than restart it.
        ASSERT_EQ(pieces.Read(split.data(), 7), 7u);
        ASSERT_EQ(pieces.Read(split.data() + 7, 100), 100u);
        EXPECT_EQ(split, once);
        EXPECT_EQ(once, plain.substr(0, 107));

        // Descrambling follows the position after a seek.
        ASSERT_EQ(pieces.Seek(213, CFile::kSeekSet), 0);
        // After the seek to 213 the key phase is 213 mod 20 = 13; asking for 200 bytes returns
        // only the 87 left in the 300-byte entry, and resize keeps just those.
        std::string tail(200, '\0');
        tail.resize(pieces.Read(tail.data(), tail.size()));
        EXPECT_EQ(tail, plain.substr(213)) << "reads stop at the entry end";
        EXPECT_EQ(pieces.Tell(), 300);

        // Suppressed, the stored bytes come back as they lie in the file.
        CPackFile stored;
        // A third handle opens the same entry independently of the two above.
        ASSERT_FALSE(stored.Open("data.bin"));
        stored.SetSuppressDescramble(true);
        std::string raw = ReadAll(stored);
        const std::string file = game.ReadNative("root.pfs");
        // data.bin is the last entry and data is stored back to back, so its stored bytes are the
        // last 300 bytes of root.pfs.
        EXPECT_EQ(raw, file.substr(file.size() - 300));
        EXPECT_NE(raw, plain);
        std::unique_ptr<CFile> clone = stored.Clone(true);
        // The clone is seeked back to 0 before reading, so the comparison does not depend on where
        // the clone starts.
        ASSERT_EQ(clone->Seek(0, CFile::kSeekSet), 0);
        EXPECT_EQ(ReadAll(*clone), raw) << "the clone keeps the suppress flag";
        stored.SetSuppressDescramble(false);
        // After turning descrambling back on, a read from 0 yields the plain bytes again.
        ASSERT_EQ(stored.Seek(0, CFile::kSeekSet), 0);
        EXPECT_EQ(ReadAll(stored), plain);
    }
}

// The entry lies between two others, so any position escaping its 10 bytes would read a
// neighbour's data.
TEST(CPackFile, SeeksAndTellsInsideAnArchiveEntry) {
    CGameFolder game;
    game.WriteRootPack({{"before", "0123456789"}, {"entry", "ABCDEFGHIJ"}, {"after", "abc"}}, 8);
    CPackFile file;
    ASSERT_FALSE(file.Open("entry"));
    EXPECT_EQ(file.Tell(), 0);
    ASSERT_EQ(file.Seek(5, CFile::kSeekSet), 0);
    // From 5, −10 would land at −5; Seek still returns 0 but the position stays at 5.
    EXPECT_EQ(file.Seek(-10, CFile::kSeekCurrent), 0) << "outside the entry: 0, and no move";
    EXPECT_EQ(file.Tell(), 5);
    // 5 + 6 = 11 is past the 10-byte entry, so this move is refused too.
    EXPECT_EQ(file.Seek(6, CFile::kSeekCurrent), 0);
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(file.Seek(5, CFile::kSeekCurrent), 0) << "exactly to the end is inside";
    EXPECT_EQ(file.Tell(), 10);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u) << "nothing of the next entry";
    // 10 − 3 = 7, so the rest to read is "HIJ".
    EXPECT_EQ(file.Seek(-3, CFile::kSeekEnd), 0);
    EXPECT_EQ(ReadAll(file), "HIJ");
    EXPECT_EQ(file.Tell(), 10) << "after reading the whole entry";
    // From the end, +2 gives 12; this seek is accepted, Tell then reports −1, and reads return
    // nothing.
    EXPECT_EQ(file.Seek(2, CFile::kSeekEnd), 0) << "origin 2 is unchecked";
    EXPECT_EQ(file.Tell(), -1) << "past the entry";
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

// A zero-length entry must open successfully rather than be treated as missing.
TEST(CPackFile, AnEmptyEntryOpensAndReadsNothing) {
    CGameFolder game;
    game.WriteRootPack({{"empty", ""}, {"full", "bytes"}}, 9);
    CPackFile file;
    ASSERT_FALSE(file.Open("empty"));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(ReadAll(file), "");
}

// image.pfs serves image\bg\sky.png as bg\sky.png; image\bg.pfs serves it
// as sky.png; an archive may also be named after the folder exactly.
TEST(CPackFile, OpensEntriesOfArchivesNamedAfterFolders) {
    // Each case puts one archive in a fresh folder and asks for the same full name
    // image\bg\sky.png.
    struct SCase {
        const char* what;
        const char* archive;
        const char* entry;
    };
    const SCase cases[] = {
        {"top folder", "image.pfs", "bg\\sky.png"},
        {"nested folder", "image/bg.pfs", "sky.png"},
        {"without extension", "image", "bg\\sky.png"},
    };
    for (const SCase& c : cases) {
        CGameFolder game;
        // No file is written at this path, so only the folder-named archive can answer.
        SetRootPackPath(game.Native("root.pfs"));  // none there
        game.WriteArchive(c.archive, {{c.entry, c.what}}, 6);
        CPackFile file;
        ASSERT_FALSE(file.Open("image\\bg\\sky.png")) << c.what;
        EXPECT_EQ(ReadAll(file), c.what);
        EXPECT_EQ(file.GetPath(), "image\\bg\\sky.png") << c.what;
        std::string archivePath = c.archive;
        // GetArchivePath reports the relative archive name with `\` separators, e.g.
        // "image/bg.pfs" becomes "image\bg.pfs".
        std::replace(archivePath.begin(), archivePath.end(), '/', '\\');
        EXPECT_EQ(file.GetArchivePath(), archivePath) << c.what;
        // The archive was found, but a name it lacks is still missing rather than falling through
        // to some other source.
        EXPECT_EQ(OpenAndRead("image\\bg\\rain.png"), "<missing>") << c.what;
    }
}

// Archive files are plain files: their names on disk may differ in case,
// and so may their patches'.
TEST(CPackFile, FindsArchiveFilesAndPatchesIgnoringCase) {
    // Archive and patch file names differ in case from the requested folder "image".
    CGameFolder game;
    SetRootPackPath(game.Native("root.pfs"));
    game.WriteArchive("Image.PFS", {{"bg.png", "base"}, {"cg.png", "base cg"}}, 8);
    game.WriteArchive("IMAGE.pfs.001", {{"bg.png", "patched"}}, 8);
    // The patch's bg.png overrides the base; cg.png, not patched, still comes from the base.
    EXPECT_EQ(OpenAndRead("image\\bg.png"), "patched");
    EXPECT_EQ(OpenAndRead("image\\cg.png"), "base cg");
    EXPECT_EQ(OpenAndRead("image\\BG.png"), "<missing>") << "entry names stay exact";
}

// Archives already loaded are asked for every prefix before any archive is
// loaded: a\b.pfs, loaded, answers before a.pfs, not yet loaded.
TEST(CPackFile, LoadedPrefixArchivesAnswerFirst) {
    // Both a.pfs and a/b.pfs could serve a\b\c.txt, under different entry names and with different
    // bytes.
    CGameFolder game;
    SetRootPackPath(game.Native("root.pfs"));
    game.WriteArchive("a.pfs", {{"b\\c.txt", "from a"}}, 8);
    game.WriteArchive("a/b.pfs", {{"c.txt", "from a\\b"}}, 8);
    CPackFile loader;
    // Loading a\b.pfs caches its index, so it counts as already loaded for the next lookup.
    ASSERT_NE(loader.LoadIndex("a\\b.pfs"), nullptr);
    EXPECT_EQ(OpenAndRead("a\\b\\c.txt"), "from a\\b");
    ClearFileCaches();
    // With nothing cached, the first prefix tried is "a", and a.pfs answers.
    EXPECT_EQ(OpenAndRead("a\\b\\c.txt"), "from a") << "loading goes from the shortest prefix";
}

// Shift_JIS: the trail byte of 表 (0x95 0x5C) is no separator.
TEST(CPackFile, SplitsShiftJisNamesByCharacters) {
    // The engine charset is Shift_JIS for this scope, so names are split by characters, not by
    // single bytes.
    CEngineCharsetScope charset(ECharset::ShiftJis);
    CGameFolder game;
    game.WriteRootPack({{"image\\\x94\x77\x8C\x69.png", "background"}}, 7);  // 背景
    game.WriteArchive("表.pfs", {{"sky.png", "table sky"}}, 3);  // on disk in UTF-8
    EXPECT_EQ(OpenAndRead("image\\\x94\x77\x8C\x69.png"), "background");
    // Here 0x5C is the trail byte of the first two-byte character, so the first separator is the
    // explicit `\` after it and the prefix is that character, matching 表.pfs.
    EXPECT_EQ(OpenAndRead("\x95\x5C\\sky.png"), "table sky");
}

// A name that failed once is recorded as missing, and later opens fail without looking at the disk
// until the caches are cleared.
TEST(CPackFile, RemembersMissingNamesUntilTheCachesAreCleared) {
    CGameFolder game;
    SetRootPackPath(game.Native("root.pfs"));
    EXPECT_EQ(OpenAndRead("image\\late.png"), "<missing>");
    EXPECT_TRUE(IsKnownMissingName("image\\late.png"));
    game.WriteArchive("image.pfs", {{"late.png", "late"}}, 8);
    // image.pfs now exists, but the recorded miss still answers first.
    EXPECT_EQ(OpenAndRead("image\\late.png"), "<missing>") << "not looked for again";
    ClearFileCaches();
    EXPECT_EQ(OpenAndRead("image\\late.png"), "late");
}

// The root pack is tried before the missing-name cache, and only good loads
// are cached: a repaired root pack serves at once.
TEST(CPackFile, RetriesArchivesThatFailedToLoad) {
    CGameFolder game;
    // Starts like a version-8 archive but has no valid index after the magic.
    game.Write("root.pfs", "pf8 broken");
    SetRootPackPath(game.Native("root.pfs"));
    EXPECT_EQ(OpenAndRead("dir\\a.txt"), "<missing>");
    EXPECT_EQ(OpenAndRead("b.txt"), "<missing>");
    CPackFile loader;
    // A broken archive gives a null index, and it is not cached.
    EXPECT_EQ(loader.LoadIndex(game.Native("root.pfs")), nullptr);
    game.WriteRootPack({{"dir\\a.txt", "a"}, {"b.txt", "b"}}, 8);
    // Served without clearing caches: the earlier failures for these names did not block the
    // repaired root pack.
    EXPECT_EQ(OpenAndRead("dir\\a.txt"), "a");
    EXPECT_EQ(OpenAndRead("b.txt"), "b");
}

// The index cache is keyed by the exact requested spelling.
TEST(CPackFile, CachesArchivesUnderTheRequestedPath) {
    CGameFolder game;
    game.WriteArchive("game.pfs", {{"a", "a"}}, 8);
    CPackFile loader;
    std::shared_ptr<CPackFile::CPackFileInfo> first = loader.LoadIndex("game.pfs");
    ASSERT_NE(first, nullptr);
    // m_path keeps the name exactly as requested, not an absolute path.
    EXPECT_EQ(first->m_path, "game.pfs");
    EXPECT_EQ(loader.LoadIndex("game.pfs"), first);
    // With the second argument set to true, the same cached index is returned for this spelling.
    EXPECT_EQ(loader.LoadIndex("game.pfs", true), first);
    // ".\game.pfs" names the same file on disk but gets its own index object.
    EXPECT_NE(loader.LoadIndex(".\\game.pfs"), first) << "another spelling is another archive";
    ClearFileCaches();
    // After clearing, the same spelling loads a new index object.
    EXPECT_NE(loader.LoadIndex("game.pfs"), first);
}

// An open entry holds its archive's index: clearing the caches (even with
// the archive replaced on disk) does not disturb reading or descrambling.
TEST(CPackFile, OpenEntriesStayReadableAfterTheCachesAreCleared) {
    // The open handle must keep reading version-9 scrambled data after root.pfs is renamed and a
    // version-8 archive replaces it.
    CGameFolder game;
    const std::string plain = Pattern(64, 1);
    game.WriteRootPack({{"data.bin", plain}}, 9);
    CPackFile file;
    ASSERT_FALSE(file.Open("data.bin"));
    std::string head(10, '\0');
    ASSERT_EQ(file.Read(head.data(), 10), 10u);
    ClearFileCaches();
    // The original archive survives as old.pfs while root.pfs is rewritten.
    fs::rename(game.Native("root.pfs"), game.Native("old.pfs"));
    game.WriteRootPack({{"data.bin", "replaced"}}, 8);
    // The first 10 bytes read before the clear plus the rest read after must equal the original
    // data.
    EXPECT_EQ(head + ReadAll(file), plain);
    // A new open sees the replacement archive.
    EXPECT_EQ(OpenAndRead("data.bin"), "replaced");
}

TEST(CKorvanePackFile, MagicPathsReachArchiveEntries) {
    CMagicPathScope magic;
    CGameFolder game;
    SetRootPackPath(game.Native("root.pfs"));
    game.WriteArchive("voice.pfs", {{"ch1\\001.ogg", "voice"}}, 5);
    // Maps the prefix ":v" to "voice", so ":v\ch1\001.ogg" resolves like "voice\ch1\001.ogg" and
    // voice.pfs serves it as "ch1\001.ogg".
    SetMagicPath("v", "voice");
    CKorvanePackFile file;
    ASSERT_FALSE(file.Open(":v\\ch1\\001.ogg"));
    EXPECT_EQ(ReadAll(file), "voice");
    EXPECT_EQ(file.GetArchivePath(), "voice.pfs");
}

}  // namespace
}  // namespace korvane
