// End-to-end tests of korvane-tool's config, encoding and cat commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_runner.h"

namespace korvane {
namespace {

// "日本語のテキスト。" in Shift_JIS and UTF-8.
const std::string kSjisText = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x42";
// The expected output of the Shift_JIS to UTF-8 conversion below, and also the stdin input for the
// conversion back.
const std::string kUtf8Text = "日本語のテキスト。";

std::string ToolPath() { return KORVANE_TOOL_BINARY; }

// The engine's path expected in the config output: the tool's own path cut after its last '/',
// then "korvane", so "/build/korvane-tool" gives "/build/korvane".
std::string EnginePathBesideTool() {
    std::string tool = ToolPath();
    return tool.substr(0, tool.rfind('/')) + "/korvane";
}

// Only a few keys are written. The expected output shows the defaults filled in for the rest,
// WIDTH=1024 still giving Height=600, SIDECUT=2 read back as 1, and the lowercase charset shown as
// UTF-8 and as the number 2.
TEST(KorvaneTool, ConfigPrintsTheStartUpStoreInTableOrder) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nWIDTH=1024\nSIDECUT=2\nCHARSET=utf-8\nSAVEPATH=save\n");
    // Written so that the rootpack line finds a pack file beside system.ini.
    game.Write("root.pfs", "pf8");
    SProgramResult result = RunProgram(ToolPath(), {"config", game.Path()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string g = game.Path();
    EXPECT_EQ(result.out,
              "ini.Width=1024\nini.Height=600\nini.SideCut=1\nini.SidePicture=\nini.SurfaceCacheSize=0\n"
              "ini.PowerSaving=0\nini.Boot=main.iet\nini.Charset=UTF-8\nini.NoSave=0\nini.DebugMode=0\n"
              "ini.DebugLevel=0\nini.ScreenSaver=0\nini.ScreenSaverTitle=\nini.SavePath=save\n"
              "ini.SavePathCSIDL=-1\nini.Frameless=0\nini.Resizable=0\nini.FixedAspectRatio=0\n"
              "ini.ForceSoftwareRender=0\nini.PreventMultipleProcess=\n"
              "ApplicationPath=" + EnginePathBesideTool() + "\nGameDataPath=" + g + "\nSaveDataPath=" + g +
                  "/save\ncharset=2\nrootpack=" + g + "/root.pfs\n");
    // SaveDataPath is printed as the game folder plus "/save", yet the folder must not be created.
    EXPECT_FALSE(std::filesystem::exists(g + "/save"));  // config only reads
}

TEST(KorvaneTool, EncodingDetectAndConvert) {
    CTempFolder folder;
    folder.Write("sjis.txt", kSjisText);
    SProgramResult detect = RunProgram(ToolPath(), {"encoding", "detect", folder.Path() + "/sjis.txt"});
    EXPECT_EQ(detect.exitStatus, 0);
    // Each answer is a number and a name: 3 sjis for the file, 2 ascii for plain text, 0 none for
    // empty input.
    EXPECT_EQ(detect.out, "3 sjis\n");
    SProgramResult fromStdin = RunProgram(ToolPath(), {"encoding", "detect", "-"}, "plain ascii");
    EXPECT_EQ(fromStdin.out, "2 ascii\n");
    // With no file argument, detect reads stdin just as with "-".
    SProgramResult empty = RunProgram(ToolPath(), {"encoding", "detect"}, "");
    EXPECT_EQ(empty.out, "0 none\n");

    SProgramResult convert =
        RunProgram(ToolPath(), {"encoding", "convert", "--from", "sjis", "--to", "utf8", folder.Path() + "/sjis.txt"});
    EXPECT_EQ(convert.exitStatus, 0);
    EXPECT_EQ(convert.out, kUtf8Text);
    // "auto" must recognise the UTF-8 input, and the round trip must give back the exact Shift_JIS
    // bytes.
    SProgramResult back = RunProgram(ToolPath(), {"encoding", "convert", "--from", "auto", "--to", "sjis"}, kUtf8Text);
    EXPECT_EQ(back.out, kSjisText);
}

TEST(KorvaneTool, CatResolvesLikeTheEngine) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.Write("image/bg/sky.png", "sky bytes\x01\x02");
    // Backslash separators in the request resolve to the forward-slash path on disk.
    SProgramResult exact = RunProgram(ToolPath(), {"cat", "--game", game.Path(), "image\\bg\\sky.png"});
    EXPECT_EQ(exact.exitStatus, 0) << exact.err;
    EXPECT_EQ(exact.out, "sky bytes\x01\x02");
    // Case is ignored in every component of the path.
    SProgramResult mixedCase = RunProgram(ToolPath(), {"cat", "--game", game.Path(), "Image/BG/Sky.PNG"});
    EXPECT_EQ(mixedCase.out, "sky bytes\x01\x02");
    SProgramResult missing = RunProgram(ToolPath(), {"cat", "--game", game.Path(), "image/none.png"});
    EXPECT_EQ(missing.exitStatus, 1);
    // The error names the path as it was asked for.
    EXPECT_NE(missing.err.find("image/none.png: not found"), std::string::npos) << missing.err;
}

// Exit status 0 is help, 2 is a usage error and 1 is a failure at run time.
TEST(KorvaneTool, EveryCommandHasHelpAndRejectsBadArguments) {
    struct SCase {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{"nonsense"}, 2},
        {{"--help"}, 0},
        {{"config", "--help"}, 0},
        {{"config", "a", "b"}, 2},
        {{"config", "--bogus"}, 2},
        {{"encoding", "--help"}, 0},
        {{"encoding"}, 2},
        {{"encoding", "guess"}, 2},
        {{"encoding", "convert", "--from", "sjis"}, 2},
        {{"encoding", "convert", "--from", "latin1", "--to", "utf8"}, 2},
        {{"encoding", "convert", "--to", "utf8", "--from"}, 2},
        {{"encoding", "detect", "/nonexistent/file"}, 1},
        {{"encoding", "detect", "/"}, 1},
        {{"cat", "--help"}, 0},
        {{"cat"}, 2},
        {{"cat", "--game"}, 2},
        {{"cat", "a", "b"}, 2},
        {{"cat", "--game", "/nonexistent/game", "x"}, 1},
    };
    for (const SCase& c : cases) {
        SProgramResult result = RunProgram(ToolPath(), c.arguments);
        std::string shown;
        // The arguments joined with spaces, so a failing case shows which command it was.
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
        if (c.status != 1) {
            // Help prints the usage text to stdout, while a usage error prints it to stderr.
            // Status-1 failures are not checked for it.
            const std::string& usageStream = c.status == 2 ? result.err : result.out;
            EXPECT_NE(usageStream.find("usage: korvane-tool"), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace korvane
