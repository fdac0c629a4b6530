// End-to-end tests of the interpreter: the real korvane program runs small
// games headless and the test reads its log lines and exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

std::string GameFolder(const std::string& name) { return std::string(KORVANE_TEST_GAMES_DIR) + "/" + name; }

// Splits on newlines; a last line without a trailing newline is still kept, and empty text gives
// no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// At debug mode 1 and level 2, debugprint output and tag errors reach stderr; `extra` comes after
// these flags.
SProgramResult RunGame(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {GameFolder(name), "--headless", "--debug-mode", "1", "--debug-level", "2"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(KORVANE_BINARY, arguments);
}

TEST(Interpreter, ConditionsTagAndUnknownTags) {
    SProgramResult result = RunGame("control_flow", {"--frames", "1"});
    EXPECT_EQ(result.exitStatus, 0);
    // A tag with bad parameters and an unknown tag each log an error, and the script carries on to
    // the following lines.
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(9): if 1 ran", "main.iet(12): if 2 ran", "main.iet(15): if -1 ran",
                            "main.iet(17): hello",
                            "main.iet(18): [tag data=\"debugprint,data\"] パラメータが不正です。",
                            "main.iet(19): [nosuchtag] 未知のタグ、または未定義のマクロです。",
                            "main.iet(20): end of script"));
}

TEST(Interpreter, MacrosCallsAndFailedJumps) {
    SProgramResult result = RunGame("macros");
    EXPECT_EQ(result.exitStatus, 0);
    // Lines written inside a macro carry two leading spaces. A jump to a label that does not exist
    // logs an error and goes on with the next line of the macro.
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("  macro.iet(6): first greet alice", "main.iet(2): who after return: 0",
                            "  second.iet(2): second greet bob",
                            "  macro.iet(9): [jump label=\"nowhere\"] 指定された場所は見つかりません。",
                            "  macro.iet(10): after the failed jump", "main.iet(8): back in main"));
}

TEST(Interpreter, ReturnAtTheTopLevelEndsTheProgram) {
    SProgramResult result = RunGame("top_return");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err), ElementsAre("main.iet(1): before return"));
}

TEST(Interpreter, TheTraceAndTheDebugModeComeFromTheCommandLine) {
    SProgramResult quiet = RunProgram(KORVANE_BINARY, {GameFolder("top_return"), "--headless"});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.err, "");
    // The later --debug-level 3 overrides the 2 that RunGame passes first; level 3 adds a trace of
    // each tag before that tag's own output.
    SProgramResult traced = RunGame("top_return", {"--debug-level", "3"});
    EXPECT_THAT(LinesOf(traced.err), ElementsAre("main.iet(1): [debugprint data=\"before return\"]",
                                                 "main.iet(1): before return", "main.iet(2): [return]"));
}

// [stop] waits without end, so only --frames ends the run; it still exits 0 and logs how many
// frames ran, where it stopped and the interpreter state.
TEST(Interpreter, AGameThatWaitsStopsAtTheFrameLimit) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nNO_SAVE=1\n");
    game.Write("main.iet", "[stop]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "30"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "korvane: stopped after 30 frames, stopped at main.iet(1) (interpreter state 3)\n");
    // A --frames value that is not a number is an argument error, giving status 2.
    SProgramResult bad = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "x"});
    EXPECT_EQ(bad.exitStatus, 2);
}

}  // namespace
}  // namespace korvane
