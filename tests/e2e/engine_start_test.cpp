// End-to-end tests of the korvane executable's start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/posix/posix_instance_guard.h"
#include "program_runner.h"

namespace korvane {
namespace {

// The ini's DEBUG_MODE and DEBUG_LEVEL alone let debugprint reach stderr, with no command-line
// flags; each line is prefixed with the script's name and line number, and [exit] ends the run
// with status 0.
TEST(KorvaneProgram, StartsAGameAndRunsItsBootScript) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nWIDTH=1024\nHEIGHT=768\nCHARSET=utf-8\nBOOT=start.iet\nSAVEPATH=saves\n"
                             "DEBUG_MODE=1\nDEBUG_LEVEL=1\n");
    game.Write("start.iet", "[debugprint data=\"booted from start.iet\"]\n[exit]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "start.iet(1): booted from start.iet\n");
    // SAVEPATH names a folder under the game's home, and the program creates it during start-up
    // even though the script saves nothing.
    EXPECT_TRUE(std::filesystem::is_directory(game.Path() + "/saves"));
}

// The game has no script under the BOOT name, so loading fails; the program writes a boot error
// report to stderr and exits with status 1.
TEST(KorvaneProgram, AMissingBootScriptShowsTheBootReportAndFails) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nBOOT=nothere.iet\n");
    // Both pack files exist but hold no archive index, so the report marks the pack as failed and
    // lists no patch.
    game.Write("root.pfs", "not an archive");
    game.Write("root.pfs.002", "patch");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("起動エラー"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: "), std::string::npos);
    // Neither file holds an archive index: no pack, no patch.
    EXPECT_NE(result.err.find("root.pfs <NG>\nパッチファイル状況: \nホームディレクトリ: " + game.Path()),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("起動スクリプトパス: nothere.iet\n"), std::string::npos) << result.err;
}

// A game folder that does not exist gives status 2 with a message naming the path, while --help
// prints usage to stdout and exits 0.
TEST(KorvaneProgram, ArgumentErrorsAndHelp) {
    SProgramResult missing = RunProgram(KORVANE_BINARY, {"/nonexistent/game", "--headless"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("game not found: /nonexistent/game"), std::string::npos) << missing.err;
    SProgramResult help = RunProgram(KORVANE_BINARY, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the usage line.
    EXPECT_EQ(help.out.rfind("usage: korvane", 0), 0u);
}

// The guard name includes this process's id, so parallel test runs do not collide.
TEST(KorvaneProgram, ASecondInstanceOfAGuardedGameEndsSilently) {
    CTempFolder game;
    std::string name = "korvane-test-" + std::to_string(getpid());
    game.Write("system.ini", "[WINDOWS]\nDEBUG_MODE=1\nPREVENT_MULTIPLE_PROCESS=" + name + "\n");
    game.Write("main.iet", "[debugprint data=running]\n");
    {
        // This process plays the instance that is already running.
        CPosixInstanceGuard running;
        // The guard is held for the rest of this block, so the program started inside it finds the
        // name taken, exits 0 and prints nothing to either stream.
        ASSERT_EQ(running.Acquire(name), EInstanceGuard::Acquired);
        SProgramResult second = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "");
    }
    // The guard was released when the block closed, so this run gets the name and runs main.iet
    // normally.
    SProgramResult alone = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(alone.exitStatus, 0);
    EXPECT_EQ(alone.err, "main.iet(1): running\n");
}

}  // namespace
}  // namespace korvane
