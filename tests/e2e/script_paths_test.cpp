// End-to-end tests of where a game may write and read files, of start-up
// settings that cannot work, and of paths and displays on the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The message every refused path must carry; the tests count how often it appears instead of
// parsing the log line by line.
const std::string kOutside = "指定されたパスはセーブフォルダの外を指しています。";

// Reads the whole file as bytes. A missing file makes the stream fail, so the result is an empty
// string and the comparison fails instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one past each hit, so overlapping matches count too: "aa" is found 3
    // times in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A game folder "game" inside `folder`, logging errors to stderr.
std::string WriteGame(const CTempFolder& folder, const std::string& extraIni, const std::string& script) {
    // A 64x48 UTF-8 screen with debug mode on at level 1, so script errors reach stderr; extraIni
    // is appended inside the same [WINDOWS] section, which is how a test adds keys such as
    // SAVEPATH.
    folder.Write("game/system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n" +
                                        extraIni);
    folder.Write("game/main.iet", script);
    // This folder is what korvane is given as the game, so relative script paths and SAVEPATH are
    // taken from it.
    return folder.Path() + "/game";
}

TEST(ScriptPaths, LysaveWritesBelowTheSaveFolderOnly) {
    CTempFolder folder;
    folder.Write("victim.png", "precious");
    folder.Write("victim.txt", "precious too");
    // Five of the eight saves must be refused: the two absolute paths beside the game,
    // ../../beside, ../main.iet and C:/windows/shot. The other three are shot, sub/../named.png,
    // which ends up back in saves, and the absolute path into game/saves.
    const std::string game = WriteGame(folder, "SAVEPATH=saves\n",
                                       "[lyc id=a width=4 height=3 color=ff0000]\n"
                                       "[lysave id=a file=\"" + folder.Path() + "/victim.png\"]\n"
                                       "[lysave id=a file=\"" + folder.Path() + "/victim.txt\"]\n"
                                       "[lysave id=a file=\"../../beside\"]\n"
                                       "[lysave id=a file=\"../main.iet\"]\n"
                                       "[lysave id=a file=\"C:/windows/shot\"]\n"
                                       "[lysave id=a file=shot]\n"
                                       "[lysave id=a file=\"sub/../named.png\"]\n"
                                       "[lysave id=a file=\"" + folder.Path() + "/game/saves/absolute\"]\n"
                                       "[exit]\n");
    // There is no --frames here; the run ends at the script's [exit].
    SProgramResult run = RunProgram(KORVANE_BINARY, {game, "--headless"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Each refusal is reported with the command that asked for it.
    EXPECT_EQ(Count(run.err, kOutside), 5u) << run.err;
    // The refusal is logged as the script name and line, then the command with every attribute
    // quoted, then the message.
    EXPECT_NE(run.err.find("main.iet(2): [lysave id=\"a\" file=\"" + folder.Path() + "/victim.png\"] " + kOutside),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(folder.Path() + "/victim.png"), "precious");
    EXPECT_EQ(ReadFile(folder.Path() + "/victim.txt"), "precious too");
    // From game/saves, ../../beside is the temporary folder itself, so a save that got through
    // would show up as beside.png there.
    EXPECT_FALSE(fs::exists(folder.Path() + "/beside.png"));
    // main.iet still starts with its own first command, so ../main.iet did not overwrite the
    // script.
    EXPECT_EQ(ReadFile(game + "/main.iet").substr(0, 5), "[lyc ");
    // Accepted names get .png added when it is missing, and each must decode as the 4x3 colour
    // layer.
    for (const char* saved : {"shot.png", "named.png", "absolute.png"}) {
        SImage image;
        ASSERT_TRUE(ReadPng(game + "/saves/" + saved, image)) << saved;
        EXPECT_EQ(image.width, 4) << saved;
        EXPECT_EQ(image.height, 3) << saved;
    }
}

TEST(ScriptPaths, LysaveReplacesALinkedFileInsteadOfWritingThroughIt) {
    CTempFolder folder;
    folder.Write("victim.png", "precious");
    // hard.png shares its data with victim.png, so writing into it in place would change
    // victim.png. The test requires victim.png to stay unchanged while hard.png still reads as a
    // PNG.
    const std::string game = WriteGame(folder, "SAVEPATH=saves\n",
                                       "[lyc id=a width=2 height=2 color=00ff00]\n"
                                       "[lysave id=a file=hard]\n"
                                       "[lysave id=a file=soft]\n"
                                       "[exit]\n");
    // The saves folder has to exist before the links can be created in it.
    fs::create_directories(game + "/saves");
    fs::create_hard_link(folder.Path() + "/victim.png", game + "/saves/hard.png");
    fs::create_symlink(folder.Path() + "/victim.png", game + "/saves/soft.png");
    SProgramResult run = RunProgram(KORVANE_BINARY, {game, "--headless"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile(folder.Path() + "/victim.png"), "precious");
    SImage image;
    EXPECT_TRUE(ReadPng(game + "/saves/hard.png", image)) << "a new file took the name";
    // The symbolic link leads outside: the name is refused altogether.
    EXPECT_EQ(Count(run.err, kOutside), 1u) << run.err;
    // The refused symbolic link is left as a link, pointing where it did before.
    EXPECT_TRUE(fs::is_symlink(game + "/saves/soft.png"));
}

TEST(ScriptPaths, ScriptsOutsideTheGameAndSaveFoldersAreNotRun) {
    CTempFolder folder;
    folder.Write("outside.iet", "[debugprint data=\"outside ran\"]\n[exit]\n");
    // Two calls lead to outside.iet and two lead to saves/inside.iet. inside.iet ends in [return],
    // so control comes back for the next call and then reaches [exit].
    const std::string game = WriteGame(folder, "SAVEPATH=saves\n",
                                       "[call file=\"" + folder.Path() + "/outside.iet\"]\n"
                                       "[call file=\"../outside.iet\"]\n"
                                       "[call file=\"" + folder.Path() + "/game/saves/inside.iet\"]\n"
                                       "[call file=\"saves/../saves/inside.iet\"]\n"
                                       "[exit]\n");
    folder.Write("game/saves/inside.iet", "[debugprint data=\"inside ran\"]\n[return]\n");
    SProgramResult run = RunProgram(KORVANE_BINARY, {game, "--headless"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("outside ran"), std::string::npos) << run.err;
    // Each of the two calls to outside.iet is answered with the same report, and outside.iet's own
    // text never appears.
    EXPECT_EQ(Count(run.err, "指定された場所は見つかりません。"), 2u) << run.err;
    EXPECT_EQ(Count(run.err, "inside ran"), 2u) << run.err;
}

TEST(ScriptPaths, ASavePathLeavingTheGameFolderStopsTheStart) {
    CTempFolder folder;
    // saves/../escaped would resolve to the temporary folder's escaped. Start-up must fail with
    // status 1, name the key and its value, and create nothing there.
    const std::string game = WriteGame(folder, "SAVEPATH=../escaped\n", "[exit]\n");
    SProgramResult run = RunProgram(KORVANE_BINARY, {game, "--headless"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("起動エラー"), std::string::npos) << run.err;
    // The report gives the setting on one line and its value on the next.
    EXPECT_NE(run.err.find("設定: system.ini [WINDOWS] SAVEPATH\n値: ../escaped\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder.Path() + "/escaped"));
}

TEST(BootReport, NamesTheScreenSettingThatIsWrong) {
    struct SCase {
        const char* ini;
        const char* named;
    } cases[] = {
        {"WIDTH=0\n", "WIDTH\n値: 0\n"},
        {"WIDTH=wide\n", "WIDTH\n値: wide\n"},
        {"HEIGHT=99999\n", "HEIGHT\n値: 99999\n"},
    };
    // Each case gets a fresh folder. A zero, a non-numeric and a too-large size must each stop
    // start-up with status 1.
    for (const SCase& c : cases) {
        CTempFolder folder;
        folder.Write("game/system.ini", std::string("[WINDOWS]\nCHARSET=UTF-8\n") + c.ini);
        folder.Write("game/main.iet", "[exit]\n");
        SProgramResult run = RunProgram(KORVANE_BINARY, {folder.Path() + "/game", "--headless"});
        EXPECT_EQ(run.exitStatus, 1) << c.ini;
        EXPECT_NE(run.err.find("起動エラー"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string("設定: system.ini [WINDOWS] ") + c.named), std::string::npos) << run.err;
        // The two later report sections must be absent, so the report stops at the bad setting.
        EXPECT_EQ(run.err.find("デスクトップ解像度"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("起動スクリプト"), std::string::npos) << run.err;
    }
}

TEST(BootReport, AFileThatIsNoPackIsMarkedNg) {
    CTempFolder folder;
    // BOOT names a script that does not exist, so start-up fails in any case. The check is that
    // root.pfs, which starts with "pf8" but holds no readable index, is listed as <NG>.
    folder.Write("game/system.ini", "[WINDOWS]\nCHARSET=UTF-8\nBOOT=nothere.iet\n");
    folder.Write("game/root.pfs", "pf8 and then nothing an index could be");
    SProgramResult run = RunProgram(KORVANE_BINARY, {folder.Path() + "/game", "--headless"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("root.pfs <NG>\n"), std::string::npos) << run.err;
}

TEST(ColourLayer, ASurfaceThatCannotBeAllocatedSaysSo) {
    CTempFolder folder;
    // Both failures are only reported: the script goes on to [exit] and the run ends with status
    // 0.
    const std::string game = WriteGame(folder, "",
                                       "[lyc id=a width=20000 height=20000 color=ff0000]\n"
                                       "[lyc id=b width=0 height=10 color=ff0000]\n"
                                       "[exit]\n");
    SProgramResult run = RunProgram(KORVANE_BINARY, {game, "--headless"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("main.iet(1): [lyc id=\"a\" width=\"20000\" height=\"20000\" color=\"ff0000\"] "
                           "サーフェイスの確保に失敗しました。"),
              std::string::npos)
        << run.err;
    // A size that is no size is still an unusable colour layer.
    EXPECT_NE(run.err.find("main.iet(2): [lyc id=\"b\" width=\"0\" height=\"10\" color=\"ff0000\"] "
                           "指定されたファイルは見つからないか、非対応形式です。"),
              std::string::npos)
        << run.err;
}

// Runs with the current folder set to `folder`, restored afterwards.
class CCurrentFolder {
public:
    // The old folder is saved before it is changed, and the destructor puts it back when the scope
    // ends. Copying is deleted so that the folder is restored exactly once.
    explicit CCurrentFolder(const std::string& folder) : m_saved(fs::current_path()) { fs::current_path(folder); }
    ~CCurrentFolder() { fs::current_path(m_saved); }
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    fs::path m_saved;
};

// Every path on the command line is relative to work, and the screenshot must land in work/shots,
// not in the game folder.
TEST(CommandLinePaths, AreResolvedInTheCallersFolder) {
    CTempFolder folder;
    folder.Write("game/system.ini", "[WINDOWS]\nWIDTH=32\nHEIGHT=24\nCHARSET=UTF-8\n");
    folder.Write("game/main.iet", "[lyc id=a width=32 height=24 color=0000ff]\n[flip]\n[s]\n");
    folder.Write("work/clicks.txt", "");
    // The shots folder is created beforehand, and clicks.txt is an empty input file that only has
    // to be found.
    fs::create_directories(folder.Path() + "/work/shots");
    SProgramResult run;
    {
        CCurrentFolder current(folder.Path() + "/work");
        // The child process starts in the current folder, so it runs while the guard holds work as
        // that folder.
        run = RunProgram(KORVANE_BINARY,
                         {"../game", "--headless", "--frames", "2", "--screenshot", "shots/last.png", "--input",
                          "clicks.txt"});
    }
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    SImage shot;
    ASSERT_TRUE(ReadPng(folder.Path() + "/work/shots/last.png", shot)) << run.err;
    EXPECT_EQ(shot.width, 32);
    EXPECT_FALSE(fs::exists(folder.Path() + "/game/shots"));
}

// Sets or clears environment variables for one scope.
class CEnvironment {
public:
    // The old value, or its absence, is recorded before each change; a null value unsets the
    // variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~CEnvironment() {
        // Restoring in reverse order means a name that was set twice ends up back at the first
        // value recorded for it.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(Display, AWindowedRunWithoutADisplayAsksForOne) {
    CTempFolder folder;
    folder.Write("game/main.iet", "[exit]\n");
    SProgramResult run;
    SProgramResult headless;
    {
        CEnvironment environment;
        // All three variables are cleared, so neither a display nor a chosen video driver is left
        // for the child to find.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) environment.Set(name, nullptr);
        run = RunProgram(KORVANE_BINARY, {folder.Path() + "/game", "--frames", "1"});
        headless = RunProgram(KORVANE_BINARY, {folder.Path() + "/game", "--headless", "--frames", "1"});
    }
    EXPECT_EQ(run.exitStatus, 1);
    // The windowed run must fail with exactly this one line. With --headless the same game still
    // starts and exits with status 0.
    EXPECT_EQ(run.err, "korvane: no display: set DISPLAY or run with --headless\n");
    EXPECT_EQ(headless.exitStatus, 0) << headless.err;
}

}  // namespace
}  // namespace korvane
