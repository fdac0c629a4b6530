// End-to-end tests of korvane-tool lint: parser warnings and broken jump targets of a whole game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

std::string ToolPath() { return KORVANE_TOOL_BINARY; }

SProgramResult Tool(const std::vector<std::string>& arguments) { return RunProgram(ToolPath(), arguments); }

// A Shift_JIS game (no system.ini) with one of each problem, and targets
// that are fine or cannot be checked.
void WriteFaultyGame(const CTempFolder& folder, const std::string& below) {
    folder.Write(below + "main.iet",
                 "*start\n"
                 "[jump label=nowhere]\n"
                 "[call file=sub label=entry]\n"
                 "[call file=missing label=x]\n"
                 "[jump label=$f.where]\n"
                 "[jump file=$f.file label=nothing]\n"
                 "[elseif exp=\"1\"]\n"
                 "[if exp=\"1\"]\n"
                 "[jump file=sub.iet label=start]\n"
                 "[call file=\"scene/a\" label=$f.any]\n"
                 "[jump file=scene/a.iet]\n"
                 "[exit]\n");
    folder.Write(below + "sub.iet", "*entry\n[return]\n");
    folder.Write(below + "scene/a.iet", "[/if]\n[jump label=entry]\n");
}

// What lint prints for WriteFaultyGame: files in name order, lines in line
// order (the unclosed `if` is found at the end of the file but sorts by its
// line), the engine's warnings as UTF-8.
const std::string kFaultyGameReport =
    "main.iet(2): jump target not found: main.iet *nowhere\n"
    "main.iet(4): call target file not found: missing\n"
    "main.iet(7): elseif に対応する if が見つかりません。\n"
    "main.iet(8): if に対応する /if が見つかりません。\n"
    "main.iet(9): jump target not found: sub.iet *start\n"
    "scene\\a.iet(1): /if に対応する if が見つかりません。\n"
    "scene\\a.iet(2): jump target not found: scene\\a.iet *entry\n";

TEST(KorvaneToolLint, CleanGameIsSilent) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.Write("main.iet", "*start\n[call file=Chapter/One label=begin]\n[jump label=start]\n");
    game.Write("chapter/one.IET", "*begin\n[if exp=\"1\"]\n[else]\n[/if]\n[return]\n");
    game.Write("notes.txt", "[if]\n");  // not a scenario
    SProgramResult result = Tool({"lint", game.Path()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(KorvaneToolLint, ReportsWarningsAndMissingTargets) {
    CTempFolder game;
    WriteFaultyGame(game, "");
    SProgramResult result = Tool({"lint", game.Path()});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out, kFaultyGameReport);
}

TEST(KorvaneToolLint, BundledDemoIsClean) {
    SProgramResult result = Tool({"lint", std::string(KORVANE_TEST_GAMES_DIR) + "/../../demo"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(KorvaneToolLint, ChecksThePackedGameAndLetsPlainFilesWin) {
    CTempFolder folder;
    WriteFaultyGame(folder, "src/");
    const std::string game = folder.Path() + "/game";
    SProgramResult create = Tool({"pack", "create", game + "/root.pfs", folder.Path() + "/src"});
    ASSERT_EQ(create.exitStatus, 0) << create.err;

    SProgramResult byFolder = Tool({"lint", game});
    EXPECT_EQ(byFolder.exitStatus, 1) << byFolder.err;
    EXPECT_EQ(byFolder.out, kFaultyGameReport);
    SProgramResult byArchive = Tool({"lint", game + "/root.pfs"});
    EXPECT_EQ(byArchive.exitStatus, 1) << byArchive.err;
    EXPECT_EQ(byArchive.out, kFaultyGameReport);

    // Plain files replace the packed ones they share a name with; the
    // packed sub.iet still answers the call.
    folder.Write("game/main.iet", "[call file=sub label=entry]\n[exit]\n");
    folder.Write("game/scene/a.iet", "[return]\n");
    SProgramResult overridden = Tool({"lint", game});
    EXPECT_EQ(overridden.exitStatus, 0) << overridden.err;
    EXPECT_EQ(overridden.out, "");
}

TEST(KorvaneToolLint, RejectsBadArguments) {
    struct SCase {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"lint", "--help"}, 0},
        {{"lint", "a", "b"}, 2},
        {{"lint", "--bogus"}, 2},
        {{"lint", ""}, 2},
        {{"lint", "/nonexistent/game"}, 1},
    };
    for (const SCase& c : cases) {
        SProgramResult result = Tool(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
        if (c.status != 1) {
            const std::string& usageStream = c.status == 2 ? result.err : result.out;
            EXPECT_NE(usageStream.find("usage: korvane-tool lint"), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace korvane
