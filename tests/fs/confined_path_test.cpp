// Tests of script-named paths kept inside their folder: the text rule, links
// on disk, the folders scripts may read, and files replaced rather than
// written through.
#include "fs/confined_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fs/korvane_pack_file.h"
#include "fs/magic_path.h"
#include "platform/replace_file.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(ResolveInsideFolder, KeepsNamesInsideAndRefusesTheRest) {
    struct SCase {
        const char* path;
        const char* folder;
        EPathRefusal refusal;
        const char* resolved;  // when accepted
    };
    const SCase cases[] = {
        {"shot.png", "/g/save", EPathRefusal::None, "/g/save\\shot.png"},
        {"sub\\shot.png", "/g/save", EPathRefusal::None, "/g/save\\sub\\shot.png"},
        {"sub/shot.png", "/g/save/", EPathRefusal::None, "/g/save\\sub\\shot.png"},
        {".\\a\\.\\b", "/g/save", EPathRefusal::None, "/g/save\\a\\b"},
        {"a\\..\\b", "/g/save", EPathRefusal::None, "/g/save\\b"},
        {"a\\\\b", "/g/save", EPathRefusal::None, "/g/save\\a\\b"},
        {"..\\shot.png", "/g/save", EPathRefusal::LeavesThroughParent, ""},
        {"a\\..\\..\\shot.png", "/g/save", EPathRefusal::LeavesThroughParent, ""},
        {"..", "/g/save", EPathRefusal::LeavesThroughParent, ""},
        // Absolute names: inside the folder (scripts build them from it) or refused.
        {"/g/save/shot.png", "/g/save", EPathRefusal::None, "/g/save\\shot.png"},
        {"\\g\\save\\x\\..\\shot.png", "/g/save", EPathRefusal::None, "/g/save\\shot.png"},
        {"/g/save/../other/shot.png", "/g/save", EPathRefusal::Outside, ""},
        {"/g/saves/shot.png", "/g/save", EPathRefusal::Outside, ""},
        {"/g/sav", "/g/save", EPathRefusal::Outside, ""},
        {"/etc/passwd", "/g/save", EPathRefusal::Outside, ""},
        {"/g/save", "/g/save", EPathRefusal::Empty, ""},
        {"/anything", "relative/folder", EPathRefusal::Outside, ""},
        {"C:\\shot.png", "/g/save", EPathRefusal::DriveLetter, ""},
        {"c:shot.png", "/g/save", EPathRefusal::DriveLetter, ""},
        {"", "/g/save", EPathRefusal::Empty, ""},
        {".", "/g/save", EPathRefusal::Empty, ""},
        // No folder: the current one, and the result stays relative.
        {"a\\b.png", "", EPathRefusal::None, "a\\b.png"},
        {"/abs.png", "", EPathRefusal::Outside, ""},
    };
    for (const SCase& c : cases) {
        std::string resolved = "untouched";
        EXPECT_EQ(ResolveInsideFolder(c.path, c.folder, ECharset::Utf8, &resolved), c.refusal)
            << c.path << " in " << c.folder;
        EXPECT_EQ(resolved, c.refusal == EPathRefusal::None ? c.resolved : "untouched") << c.path;
    }
    std::string resolved;
    EXPECT_EQ(ResolveInsideFolder(std::string("a\0b", 3), "/g", ECharset::Utf8, &resolved), EPathRefusal::ZeroByte);
}

TEST(ResolveInsideFolder, ShiftJisTrailBytesAreNoSeparators) {
    // 表 is 0x95 0x5C; "表\..\.." would leave the folder if the trail byte
    // were a separator of its own, and "表" alone would read as an empty name.
    const std::string hyou = "\x95\x5C";
    std::string resolved;
    EXPECT_EQ(ResolveInsideFolder(hyou + "\\..\\x", "/g", ECharset::ShiftJis, &resolved), EPathRefusal::None);
    EXPECT_EQ(resolved, "/g\\x");
    EXPECT_EQ(ResolveInsideFolder(hyou + "\\a", "/g", ECharset::ShiftJis, &resolved), EPathRefusal::None);
    EXPECT_EQ(resolved, "/g\\" + hyou + "\\a");
    // A folder ending in such a character keeps it whole; only real
    // separators are trimmed.
    EXPECT_EQ(ResolveInsideFolder("a", "/g/" + hyou + "\\", ECharset::ShiftJis, &resolved), EPathRefusal::None);
    EXPECT_EQ(resolved, "/g/" + hyou + "\\a");
    EXPECT_EQ(ResolveInsideFolder("/g/" + hyou + "/a", "/g/" + hyou, ECharset::ShiftJis, &resolved),
              EPathRefusal::None);
    EXPECT_EQ(resolved, "/g/" + hyou + "\\a");
    // EUC-JP engine text still names its files in code page 932.
    EXPECT_EQ(ResolveInsideFolder(hyou + "\\..\\..", "/g", ECharset::EucJp, &resolved),
              EPathRefusal::LeavesThroughParent);
}

TEST(ResolveWritePath, FollowsLinksThatExistOnDisk) {
    CTempDir temp;
    fs::create_directories(temp.Path() / "save" / "real");
    fs::create_directories(temp.Path() / "outside");
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "save" / "away");
    fs::create_directory_symlink(temp.Path() / "save" / "real", temp.Path() / "save" / "near");
    fs::create_symlink(temp.Path() / "outside" / "victim.txt", temp.Path() / "save" / "file.png");
    const std::string save = temp.Native("save");
    struct SCase {
        const char* path;
        EPathRefusal refusal;
    };
    const SCase cases[] = {
        {"new\\shot.png", EPathRefusal::None},
        {"near\\shot.png", EPathRefusal::None},  // a link that stays inside
        {"away\\shot.png", EPathRefusal::LeavesThroughLink},
        {"file.png", EPathRefusal::LeavesThroughLink},  // a dangling link to outside
        {"..\\outside\\shot.png", EPathRefusal::LeavesThroughParent},
    };
    for (const SCase& c : cases) {
        std::string resolved;
        EXPECT_EQ(ResolveWritePath(c.path, save, ECharset::Utf8, &resolved), c.refusal) << c.path;
    }
    // The save folder itself may be reached through a link.
    fs::create_directory_symlink(temp.Path() / "save", temp.Path() / "linked-save");
    std::string resolved;
    EXPECT_EQ(ResolveWritePath("real\\a.png", temp.Native("linked-save"), ECharset::Utf8, &resolved),
              EPathRefusal::None);
    EXPECT_EQ(resolved, temp.Native("linked-save") + "\\real\\a.png");
}

TEST(IsScriptReadAllowed, AllowsTheGameAndSaveFoldersOnly) {
    CScriptReadFoldersScope folders({"/g/game", "/home/u/saves"});
    struct SCase {
        const char* path;
        bool allowed;
    };
    const SCase cases[] = {
        {"main.iet", true},
        {"image\\bg.png", true},
        {"image\\..\\main.iet", true},
        {"..\\secret.iet", false},
        {"image\\..\\..\\game2\\main.iet", false},
        {"/g/game/main.iet", true},
        {"/home/u/saves/slot1.dat", true},
        {"/home/u/.ssh/id_rsa", false},
        {"/etc/passwd", false},
        {"C:\\Windows\\win.ini", false},
        {"", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(IsScriptReadAllowed(c.path, ECharset::Utf8), c.allowed) << c.path;

    CScriptReadFoldersScope none({});
    EXPECT_TRUE(IsScriptReadAllowed("/etc/passwd", ECharset::Utf8)) << "no folders set: tools read freely";
}

TEST(CKorvanePackFile, RefusesScriptNamesOutsideTheReadFolders) {
    CTempDir temp;
    temp.Write("game/main.iet", "inside");
    temp.Write("outside.txt", "outside");
    temp.Write("base/sub/voice.ogg", "voice");
    CCurrentFolderScope current(temp.Path() / "game");
    CMagicPathScope magic;
    SetMagicPath("v", temp.Native("base/sub"));
    ClearFileCaches();

    // Without read folders every name opens, as it did before.
    for (const std::string& path : {std::string("../outside.txt"), temp.Native("outside.txt")}) {
        CKorvanePackFile file;
        EXPECT_FALSE(file.Open(path)) << path;
    }
    CScriptReadFoldersScope folders({temp.Native("game")});
    struct SCase {
        std::string path;
        bool opens;
    };
    const SCase cases[] = {
        {"main.iet", true},
        {temp.Native("game/main.iet"), true},
        {"..\\outside.txt", false},
        {temp.Native("outside.txt"), false},
        // A magic name stands for its folder, wherever that is, but the rest
        // of the name stays below it.
        {":v\\voice.ogg", true},
        {":v\\..\\sub\\voice.ogg", false},
        {":v\\..\\..\\outside.txt", false},
    };
    for (const SCase& c : cases) {
        CKorvanePackFile file;
        EXPECT_EQ(!file.Open(c.path), c.opens) << c.path;
    }
    ClearFileCaches();
}

// Whatever the folder holds besides the named files: a temporary left behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& expected) {
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!expected.count(entry.path().filename().string())) extra.push_back(entry.path().filename().string());
    }
    return extra;
}

TEST(ReplaceFileContents, ReplacesLinksInsteadOfWritingThroughThem) {
    CTempDir temp;
    temp.Write("outside.txt", "keep me");
    fs::create_directories(temp.Path() / "save");
    fs::create_hard_link(temp.Path() / "outside.txt", temp.Path() / "save" / "hard.png");
    fs::create_symlink(temp.Path() / "outside.txt", temp.Path() / "save" / "soft.png");
    auto writeNew = [](const fs::path& file) {
        std::ofstream(file, std::ios::binary) << "new picture";
        return false;
    };
    std::string error;
    for (const char* name : {"hard.png", "soft.png", "plain.png"}) {
        EXPECT_FALSE(ReplaceFileContents(temp.Path() / "save" / name, writeNew, error)) << name << error;
        EXPECT_EQ(temp.Read(std::string("save/") + name), "new picture") << name;
        EXPECT_FALSE(fs::is_symlink(temp.Path() / "save" / name)) << name;
    }
    EXPECT_EQ(temp.Read("outside.txt"), "keep me");
    EXPECT_THAT(Leftovers(temp.Path() / "save", {"hard.png", "soft.png", "plain.png"}), testing::IsEmpty());

    // A failed write leaves the old file and no temporary one, and says so.
    temp.Write("save/old.png", "old");
    EXPECT_TRUE(ReplaceFileContents(
        temp.Path() / "save" / "old.png",
        [](const fs::path& file) {
            std::ofstream(file, std::ios::binary) << "half";
            return true;
        },
        error));
    EXPECT_THAT(error, testing::HasSubstr("old.png"));
    EXPECT_EQ(temp.Read("save/old.png"), "old");
    EXPECT_THAT(Leftovers(temp.Path() / "save", {"hard.png", "soft.png", "plain.png", "old.png"}),
                testing::IsEmpty());
    // Links planted at likely temporary names are never written through.
    for (const char* planted : {"x.png.partial", "x.png.tmp", "x.png.tmp0-0"}) {
        fs::create_symlink(temp.Path() / "outside.txt", temp.Path() / "save" / planted);
    }
    EXPECT_FALSE(ReplaceFileContents(temp.Path() / "save" / "x.png", writeNew, error)) << error;
    EXPECT_EQ(temp.Read("save/x.png"), "new picture");
    EXPECT_EQ(temp.Read("outside.txt"), "keep me");
}

// The byte form: the new contents whole, and a folder that does not exist
// fails with the path and the system's reason.
TEST(ReplaceFileContents, WritesBytesAndReportsWhatFailed) {
    CTempDir temp;
    const std::vector<uint8_t> bytes = {0, 1, 2, 255, 0};
    std::string error;
    temp.Write("file.bin", "an older and longer content");
    EXPECT_FALSE(ReplaceFileContents(temp.Path() / "file.bin", bytes, error, EFolderSync::Later)) << error;
    SyncFolder(temp.Path());
    EXPECT_EQ(temp.Read("file.bin"), std::string("\0\1\2\xff\0", 5));
    EXPECT_TRUE(ReplaceFileContents(temp.Path() / "missing" / "file.bin", bytes, error));
    EXPECT_THAT(error, testing::HasSubstr("missing/file.bin"));
    EXPECT_THAT(error, testing::HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace korvane
