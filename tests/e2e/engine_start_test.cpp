// End-to-end tests of the korvane executable's start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/posix/posix_instance_guard.h"
#include "program_runner.h"

namespace korvane {
namespace {

TEST(KorvaneProgram, StartsAGameAndSaysWhatRan) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nWIDTH=1024\nHEIGHT=768\nCHARSET=utf-8\nBOOT=start.iet\nSAVEPATH=saves\n");
    game.Write("start.iet", "[exit]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("korvane: started " + game.Path() + " (1024x768, UTF-8, boot script \"start.iet\", saves in " +
                              game.Path() + "/saves)"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(std::filesystem::is_directory(game.Path() + "/saves"));
}

TEST(KorvaneProgram, AMissingBootScriptShowsTheBootReportAndFails) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nBOOT=nothere.iet\n");
    game.Write("root.pfs", "not an archive");
    game.Write("root.pfs.002", "patch");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("起動エラー"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: "), std::string::npos);
    EXPECT_NE(result.err.find("root.pfs <OK>\nパッチファイル状況: 2 \nホームディレクトリ: " + game.Path()),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("起動スクリプトパス: nothere.iet\n"), std::string::npos) << result.err;
}

TEST(KorvaneProgram, ArgumentErrorsAndHelp) {
    SProgramResult missing = RunProgram(KORVANE_BINARY, {"/nonexistent/game", "--headless"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("game not found: /nonexistent/game"), std::string::npos) << missing.err;
    SProgramResult help = RunProgram(KORVANE_BINARY, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("usage: korvane", 0), 0u);
}

TEST(KorvaneProgram, ASecondInstanceOfAGuardedGameEndsSilently) {
    CTempFolder game;
    std::string name = "korvane-test-" + std::to_string(getpid());
    game.Write("system.ini", "[WINDOWS]\nPREVENT_MULTIPLE_PROCESS=" + name + "\n");
    game.Write("main.iet", "");
    {
        // This process plays the instance that is already running.
        CPosixInstanceGuard running;
        ASSERT_EQ(running.Acquire(name), EInstanceGuard::Acquired);
        SProgramResult second = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
        EXPECT_EQ(second.exitStatus, 0);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "");
    }
    SProgramResult alone = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(alone.exitStatus, 0);
    EXPECT_NE(alone.out.find("started"), std::string::npos) << alone.out;
}

}  // namespace
}  // namespace korvane
