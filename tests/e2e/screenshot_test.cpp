// Headless runs of the korvane executable: screenshots, frame limits and
// scripted input arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

// The braces default-construct the end iterator, so the whole file is read byte for byte.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The bundled sample story's title screen, twice: each run gets its own copy
// of the game, so that neither finds the settings the other saved.
TEST(KorvaneScreenshot, HeadlessRunsGiveByteIdenticalScreenshots) {
    CTempFolder out;
    // The bundled demo sits two levels above the test games folder.
    const std::filesystem::path demo = std::filesystem::path(KORVANE_TEST_GAMES_DIR) / ".." / ".." / "demo";
    std::vector<std::string> shots;
    std::vector<SProgramResult> runs;
    // Each name gets its own game copy and screenshot path in the shared temporary folder.
    for (const std::string name : {"first", "second"}) {
        const std::filesystem::path game = std::filesystem::path(out.Path()) / name;
        std::filesystem::copy(demo, game, std::filesystem::copy_options::recursive);
        // Dropping the copied save folder means both runs start without any saved state from the
        // source tree.
        std::filesystem::remove_all(game / "save");
        shots.push_back(out.Path() + "/" + name + ".png");
        runs.push_back(
            RunProgram(KORVANE_BINARY, {game.string(), "--headless", "--frames", "90", "--screenshot", shots.back()}));
    }
    const std::string& first = shots[0];
    const std::string& second = shots[1];
    const SProgramResult& a = runs[0];
    const SProgramResult& b = runs[1];
    ASSERT_EQ(a.exitStatus, 0) << a.err;
    ASSERT_EQ(b.exitStatus, 0) << b.err;
    std::string bytes = ReadBytes(first);
    ASSERT_GT(bytes.size(), 8u);
    // By the PNG standard the signature's first byte is 0x89, so bytes 1 to 3 spell "PNG".
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // The two runs must produce exactly the same bytes after 90 frames, not just the same picture.
    EXPECT_EQ(bytes, ReadBytes(second));
}

TEST(KorvaneScreenshot, UnwritableScreenshotFailsTheRun) {
    CTempFolder game;
    game.Write("main.iet", "[stop]\n");
    SProgramResult result = RunProgram(
        KORVANE_BINARY, {game.Path(), "--headless", "--frames", "2", "--screenshot", "/nonexistent/dir/shot.png"});
    // A failed screenshot gives exit status 1, while the usage errors below give status 2.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("could not write the screenshot /nonexistent/dir/shot.png"), std::string::npos)
        << result.err;
}

TEST(KorvaneScreenshot, BadArgumentsAreUsageErrors) {
    CTempFolder game;
    game.Write("main.iet", "[stop]\n");
    game.Write("bad-input.txt", "10 click 5\n");
    struct SCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const SCase cases[] = {
        {{"--headless", "--frames", "0"}, "--frames needs a positive number"},
        {{"--headless", "--screenshot", ""}, "--screenshot needs a file name"},
        {{"--headless", "--input", game.Path() + "/bad-input.txt"}, "bad-input.txt: line 1: "},
        {{"--headless", "--input", game.Path() + "/missing.txt"}, "missing.txt: "},
    };
    for (const SCase& c : cases) {
        // The game folder always comes first, then the case's options.
        std::vector<std::string> arguments = {game.Path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SProgramResult result = RunProgram(KORVANE_BINARY, arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace korvane
