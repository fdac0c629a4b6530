// End-to-end tests of route coverage: `korvane --coverage` on the two-route
// game tests/games/coverage_routes played by scripted input, then
// `korvane-tool coverage` merging the runs against the game's scripts
// (folder and pack), and what both do with bad arguments and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

std::string RoutesGame() { return std::string(KORVANE_TEST_GAMES_DIR) + "/coverage_routes"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays one route ("route_a" or "route_b") to the end with the coverage
// written to `coverage`.
SProgramResult PlayRoute(const std::string& route, const std::string& coverage) {
    return RunProgram(KORVANE_BINARY, {RoutesGame(), "--headless", "--frames", "120", "--debug-mode", "1",
                                       "--debug-level", "2", "--input", RoutesGame() + "/" + route + ".txt",
                                       "--coverage", coverage});
}

SProgramResult Coverage(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"coverage"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(KORVANE_TOOL_BINARY, all);
}

// The game holds 7 labels, 4 choices and 26 lines of commands (main.iet
// 16, each route 5). Route A reaches 13 lines of main.iet and 4 of
// route_a.iet (its [stop] after the link never runs); route B 12 and 5.
const std::string kRouteAReport =
    "main.iet: label *route_b never reached\n"
    "route_b.iet: label *rest never reached\n"
    "route_b.iet: label *scene never reached\n"
    "main.iet(6): choice [lyevent label=route_b] offered, never taken\n"
    "route_b.iet(3): choice [setonpush label=rest] never offered\n"
    "1 run, 3 files: 4 of 7 labels reached, 2 of 4 choices taken, 17 of 26 lines reached\n";

const std::string kBothRoutesReport =
    "2 runs, 3 files: 7 of 7 labels reached, 4 of 4 choices taken, 25 of 26 lines reached\n";

class CRouteCoverage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_work.Path().empty());
        m_routeA = m_work.Path() + "/a.json";
        m_routeB = m_work.Path() + "/b.json";
    }
    void PlayBoth() {
        SProgramResult a = PlayRoute("route_a", m_routeA);
        ASSERT_EQ(a.exitStatus, 0) << a.err;
        ASSERT_NE(a.err.find("route_a.iet(7): route A: walked home"), std::string::npos) << a.err;
        SProgramResult b = PlayRoute("route_b", m_routeB);
        ASSERT_EQ(b.exitStatus, 0) << b.err;
        ASSERT_NE(b.err.find("route_b.iet(7): route B: rested"), std::string::npos) << b.err;
    }

    CTempFolder m_work;
    std::string m_routeA;
    std::string m_routeB;
};

TEST_F(CRouteCoverage, OneRouteListsTheOtherRoutesLabelsAndTheChoiceNotTaken) {
    PlayBoth();
    SProgramResult result = Coverage({RoutesGame(), m_routeA});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kRouteAReport);
    EXPECT_EQ(result.err, "");
}

TEST_F(CRouteCoverage, BothRoutesMergedListNothing) {
    PlayBoth();
    SProgramResult result = Coverage({RoutesGame(), m_routeA, m_routeB});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kBothRoutesReport);
    // Order and repetition change nothing: a label reached in any run counts.
    SProgramResult again = Coverage({RoutesGame(), m_routeB, m_routeA, m_routeB});
    EXPECT_EQ(again.out, "3 runs, 3 files: 7 of 7 labels reached, 4 of 4 choices taken, 25 of 26 lines reached\n");
}

TEST_F(CRouteCoverage, TheRunsFileNamesWhatWasTaken) {
    PlayBoth();
    const std::string a = ReadFile(m_routeA);
    // The button's target and the link's, as the handlers moved there.
    EXPECT_NE(a.find("{\"line\": 5, \"tag\": \"lyevent\", \"file\": \"\", \"label\": \"route_a\", \"offered\": true, "
                     "\"taken\": [{\"file\": \"main.iet\", \"label\": \"route_a\"}]}"),
              std::string::npos)
        << a;
    EXPECT_NE(a.find("\"label\": \"route_b\", \"offered\": true, \"taken\": []}"), std::string::npos) << a;
    EXPECT_NE(a.find("\"taken\": [{\"file\": \"route_a.iet\", \"label\": \"walk\"}]"), std::string::npos) << a;
    EXPECT_EQ(a.find("route_b.iet"), std::string::npos) << "route B was never entered:\n" << a;
    // Nothing but the file is left in the folder: written through a
    // temporary file renamed over it.
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(m_work.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json"}));
}

TEST_F(CRouteCoverage, JsonOutputCarriesTheSameFindings) {
    PlayBoth();
    SProgramResult result = Coverage({"--json", RoutesGame(), m_routeA});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"runs\":1,\"files\":3,\"labels\":{\"reached\":4,\"total\":7},\"choices\":{\"reached\":2,\"total\":4},"
              "\"lines\":{\"reached\":17,\"total\":26},\"unreached_labels\":[{\"file\":\"main.iet\",\"label\":"
              "\"route_b\"},{\"file\":\"route_b.iet\",\"label\":\"rest\"},{\"file\":\"route_b.iet\",\"label\":"
              "\"scene\"}],\"untaken_choices\":[{\"file\":\"main.iet\",\"line\":6,\"tag\":\"lyevent\",\"target_file\":"
              "\"\",\"label\":\"route_b\",\"offered\":true},{\"file\":\"route_b.iet\",\"line\":3,\"tag\":\"setonpush\","
              "\"target_file\":\"\",\"label\":\"rest\",\"offered\":false}],\"unknown_files\":[]}\n");
    // The summary line goes to stderr, as lint's does.
    EXPECT_EQ(result.err, "1 run, 3 files: 4 of 7 labels reached, 2 of 4 choices taken, 17 of 26 lines reached\n");
}

TEST_F(CRouteCoverage, APackedGameIsReadLikeItsFolder) {
    PlayBoth();
    const std::string pack = m_work.Path() + "/routes.pfs";
    SProgramResult packed = RunProgram(KORVANE_TOOL_BINARY, {"pack", "create", pack, RoutesGame()});
    ASSERT_EQ(packed.exitStatus, 0) << packed.err;
    SProgramResult result = Coverage({pack, m_routeA});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kRouteAReport);
}

// A run cut short by --frames still writes what it reached: the title ran,
// both buttons were offered, no route was entered.
TEST_F(CRouteCoverage, AFrameLimitStillWritesTheFile) {
    SProgramResult run = RunProgram(KORVANE_BINARY, {RoutesGame(), "--headless", "--frames", "3", "--coverage", m_routeA});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    SProgramResult result = Coverage({RoutesGame(), m_routeA});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("main.iet(5): choice [lyevent label=route_a] offered, never taken\n"
                              "main.iet(6): choice [lyevent label=route_b] offered, never taken\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(": 0 of 7 labels reached, 0 of 4 choices taken, 7 of 26 lines reached\n"),
              std::string::npos)
        << result.out;
}

// A strict run with a script error ends with status 3 and still writes the
// file; the command after the error ran too.
TEST(RouteCoverage, AScriptErrorStillWritesTheFile) {
    CTempFolder work;
    work.Write("game/system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nNO_SAVE=1\n");
    work.Write("game/main.iet", "[jump label=nowhere]\n*after\n[exit]\n");
    const std::string coverage = work.Path() + "/run.json";
    SProgramResult run =
        RunProgram(KORVANE_BINARY, {work.Path() + "/game", "--headless", "--strict", "--coverage", coverage});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    SProgramResult result = Coverage({work.Path() + "/game", coverage});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "1 run, 1 file: 1 of 1 label reached, 0 of 0 choices taken, 2 of 2 lines reached\n");
}

TEST(RouteCoverage, BadCoverageArgumentsStopTheRun) {
    CTempFolder work;
    SProgramResult empty = RunProgram(KORVANE_BINARY, {RoutesGame(), "--headless", "--frames", "1", "--coverage"});
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_NE(empty.err.find("--coverage needs a file name"), std::string::npos) << empty.err;
    // A folder that does not exist: the run ends, then says why nothing was written.
    const std::string nowhere = work.Path() + "/missing/run.json";
    SProgramResult missing =
        RunProgram(KORVANE_BINARY, {RoutesGame(), "--headless", "--frames", "1", "--coverage", nowhere});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("korvane: could not write the coverage " + nowhere + ": "), std::string::npos)
        << missing.err;
    EXPECT_FALSE(fsys::exists(nowhere));
}

// Broken or hostile coverage files: one line naming the file and the cause,
// exit status 1, nothing on stdout.
TEST(RouteCoverage, ToolNamesTheBrokenFileAndTheCause) {
    CTempFolder work;
    const struct {
        const char* bytes;
        const char* cause;
    } kCases[] = {
        {"", "line 1, column 1: the text ends where a value should be"},
        {"{\"format\": \"korvane-coverage\", \"version\": 1,\n \"files\": {", "line 2, column 12: "},
        {"[1, 2]", "the file is not a JSON object"},
        {"{\"format\": \"other\", \"version\": 1, \"files\": {}}", "format: not a coverage file"},
        {"{\"format\": \"korvane-coverage\", \"version\": 1, \"files\": {\"main.iet\": {\"lines\": [0]}}}",
         "files/main.iet/lines[0]: needs a line number from 1 to 2147483647"},
        {"\x7f\x45\x4c\x46\x02\x01", "line 1, column 1: "},
    };
    for (const auto& broken : kCases) {
        work.Write("broken.json", broken.bytes);
        const std::string path = work.Path() + "/broken.json";
        SProgramResult result = Coverage({RoutesGame(), path});
        EXPECT_EQ(result.exitStatus, 1) << broken.bytes;
        EXPECT_EQ(result.out, "") << broken.bytes;
        EXPECT_EQ(result.err.rfind("korvane-tool coverage: " + path + ": " + broken.cause, 0), 0u)
            << broken.bytes << "\n" << result.err;
    }
    SProgramResult absent = Coverage({RoutesGame(), work.Path() + "/absent.json"});
    EXPECT_EQ(absent.exitStatus, 1);
    EXPECT_EQ(absent.err, "korvane-tool coverage: " + work.Path() + "/absent.json: cannot be read\n");
}

TEST(RouteCoverage, ToolArguments) {
    CTempFolder work;
    work.Write("empty.json", "{\"format\": \"korvane-coverage\", \"version\": 1, \"files\": {}}");
    const std::string empty = work.Path() + "/empty.json";
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* shown;  // the start of what the tool says
    } kCases[] = {
        {{"--help"}, 0, "usage: korvane-tool coverage [--json] GAME FILE.json..."},
        {{}, 2, "korvane-tool coverage: needs GAME and at least one coverage file"},
        {{RoutesGame()}, 2, "korvane-tool coverage: needs GAME and at least one coverage file"},
        {{"--bogus", RoutesGame(), empty}, 2, "korvane-tool coverage: unknown option --bogus"},
        {{work.Path() + "/no-game", empty}, 1, "korvane-tool coverage: "},
        {{RoutesGame(), empty}, 0, "main.iet: label *ending never reached"},
    };
    for (const auto& c : kCases) {
        SProgramResult result = Coverage(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status) << result.err;
        const std::string& said = c.status == 0 ? result.out : result.err;
        EXPECT_EQ(said.rfind(c.shown, 0), 0u) << said;
    }
}

}  // namespace
}  // namespace korvane
