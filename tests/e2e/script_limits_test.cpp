// End-to-end tests of runaway scripts: the real korvane program runs games
// that recurse, grow texts or loop without waiting, and must report a script
// error or keep its frames coming instead of aborting or freezing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line without the two spaces per call level in front of it.
std::string Unindented(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Runs a game of tests/games headless with errors and warnings logged. Under
// AddressSanitizer a runaway that the limits miss is stopped at a few
// gigabytes instead of taking the machine's memory (the options are ignored
// by other builds).
SProgramResult RunGame(const std::string& name, const std::string& frames) {
    std::string asan = "ASAN_OPTIONS=detect_leaks=1:hard_rss_limit_mb=3072:max_allocation_size_mb=1024";
    return RunProgram("/usr/bin/env", {asan, KORVANE_BINARY, std::string(KORVANE_TEST_GAMES_DIR) + "/" + name,
                                       "--headless", "--frames", frames, "--debug-mode", "1", "--debug-level", "2"});
}

const char* const kBudgetWarning =
    "1フレームで実行できるコマンド数の上限(1000000個)に達しました。続きは次のフレームで実行します。";

TEST(ScriptLimits, RecursionWithoutReturnReportsTheCallAndExits) {
    SProgramResult result = RunGame("runaway_recursion", "5");
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = LinesOf(result.err);
    ASSERT_EQ(lines.size(), 3u) << result.err.substr(0, 2000);
    EXPECT_EQ(lines[0], "main.iet(2): start");
    EXPECT_EQ(lines[1].size() - Unindented(lines[1]).size(), 2u * 10000);
    EXPECT_EQ(Unindented(lines[1]), "main.iet(7): [call label=\"deeper\"] "
                                    "呼び出しの入れ子が上限(10000段)を超えました。"
                                    "returnしない再帰呼び出しがないか確認してください。");
    EXPECT_EQ(lines[2], "main.iet(4): back at the top");
}

TEST(ScriptLimits, ATextDoubledInALoopStopsAtTheTextLimitAndTheGameGoesOn) {
    SProgramResult result = RunGame("runaway_text", "5");
    EXPECT_EQ(result.exitStatus, 0);
    // 64 MiB is x doubled 26 times; the 14 doublings after it are refused.
    std::vector<std::string> expected(14, "main.iet(4): [var name=\"f.s\" data=\"$f.s+f.s\"] "
                                          "文字列の長さが上限(67108864バイト)を超えました。");
    expected.push_back("main.iet(8): length 67108864");
    EXPECT_EQ(LinesOf(result.err), expected) << result.err.substr(0, 2000);
}

TEST(ScriptLimits, ATagThatBuildsItselfReportsTheNestingAndGoesOn) {
    SProgramResult result = RunGame("runaway_tag", "5");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(3): [tag data=\"tag,data,$f.t\"] tagタグの入れ子が上限(64段)を超えました。",
                            "main.iet(4): after"));
}

TEST(ScriptLimits, ImplodeOfAHugeCountReportsAnError) {
    SProgramResult result = RunGame("huge_array", "5");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(4): [var name=\"f.joined\" system=\"implode\" source=\"f.a\"] "
                            "配列の要素数が上限(1048576個)を超えました。",
                            "main.iet(5): joined none"));
}

// 400000 turns of three commands need two frames of a million commands:
// the first frame ends inside the loop, the second finishes it.
TEST(ScriptLimits, ALoopWithoutWaitsAdvancesFramesAndEndsWhenTheLoopEnds) {
    SProgramResult one = RunGame("busy_loop", "1");
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_THAT(LinesOf(one.err),
                ElementsAre(kBudgetWarning, "korvane: stopped after 1 frames, running at main.iet(2) (interpreter state 0)"));
    SProgramResult ten = RunGame("busy_loop", "10");
    EXPECT_EQ(ten.exitStatus, 0);
    EXPECT_THAT(LinesOf(ten.err), ElementsAre(kBudgetWarning, "main.iet(5): counted to 400000"));
}

TEST(ScriptLimits, AnEndlessLoopWithoutWaitsStillReachesTheFrameLimit) {
    SProgramResult result = RunGame("runaway_loop", "2");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre(kBudgetWarning, "korvane: stopped after 2 frames, running in main.iet (interpreter state 0)"));
}

}  // namespace
}  // namespace korvane
