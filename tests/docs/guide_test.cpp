// The getting-started guide works as written: its files are written into an
// empty folder (blocks marked "file=PATH", appended in order), the guide's
// pictures are copied in, and every line of its "sh" blocks is run there
// ("cd DIR", "korvane …", "korvane-tool …") by the pages' runner. Each
// program must succeed, and a "log" block after a run holds exactly the
// lines that run logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/png_image.h"
#include "e2e/program_runner.h"
#include "guide_runner.h"
#include "markdown_doc.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

// Writes the guide's files below `root` and copies its pictures; returns
// the number of file blocks.
int WriteGuideFiles(const SMarkdownDoc& guide, const fsys::path& root) {
    const int files = WritePageFiles(guide, root);
    CopyFolder(fsys::path(KORVANE_TEST_GAMES_DIR) / "docs_guide" / "image", root / "mygame" / "image");
    return files;
}

TEST(GettingStarted, EverySnippetRunsAsWritten) {
    const SMarkdownDoc guide = ReadMarkdownFile(DocsFolder() + "/getting-started.md");
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    const fsys::path root = work.Path();
    ASSERT_GE(WriteGuideFiles(guide, root), 3) << "the guide's files were not found";
    // Nothing on the page escapes the run: every block is a file, commands
    // or the log of the commands before it.
    for (const SCodeBlock& block : guide.blocks) {
        EXPECT_TRUE(!InfoValue(block.info, "file").empty() || block.info == "sh" || block.info == "log")
            << "getting-started.md line " << block.line << ": a block the test does not run";
    }
    SPageRunSummary summary;
    RunPageCommands(guide, "getting-started.md", root, summary);
    EXPECT_GE(summary.checkedLogs, 2);
    EXPECT_TRUE(fsys::exists(root / "mygame.pfs"));
}

// The scene the guide promises is on the screen when the choice waits: the
// character has faded in, the window box and the speaker's gold name show,
// and the buttons are there. Points and colours come from the guide's own
// coordinates and pictures.
TEST(GettingStarted, TheChoiceScreenShowsEveryPart) {
    const SMarkdownDoc guide = ReadMarkdownFile(DocsFolder() + "/getting-started.md");
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    const fsys::path root = work.Path();
    ASSERT_GE(WriteGuideFiles(guide, root), 3);
    // The guide's play.txt clicks through both pages by frame 130 and picks
    // a button at 180: frame 175 shows the choice, its fade long done.
    const std::string shot = (root / "choice.png").string();
    SProgramResult result = RunProgram(KORVANE_BINARY, {(root / "mygame").string(), "--headless", "--frames", "175",
                                                        "--input", (root / "mygame" / "play.txt").string(),
                                                        "--screenshot", shot});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("interpreter state 3"), std::string::npos) << result.err;
    SImage image;
    ASSERT_TRUE(ReadPng(shot, image));
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    auto channels = [&image](int x, int y) {
        const uint32_t rgb = image.Rgb(x, y);
        return std::array<int, 3>{int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    };
    // aoi.png's coat (blue, 5070C0 to 203060) at its middle, 300 px down.
    const auto coat = channels(860 + 90, 130 + 300);
    EXPECT_GT(coat[2], coat[0] + 40) << "the character is not shown";
    // The window box: C0101830 (75% of a dark blue) over the night sky.
    const auto box = channels(100, 690);
    EXPECT_LT(std::max({box[0], box[1], box[2]}), 70) << "the window box is not shown";
    // The panel border of the first button (D8D0FF) on its top edge.
    const auto border = channels(300 + 210, 180 + 1);
    EXPECT_GT(border[2], 200) << "the first button is not shown";
    EXPECT_GT(border[0], 150);
    // The speaker's name in gold (FFD860) on the window's first line.
    bool gold = false;
    for (int y = 525; y < 560 && !gold; ++y) {
        for (int x = 90; x < 200 && !gold; ++x) {
            const auto pixel = channels(x, y);
            gold = pixel[0] > 200 && pixel[1] > 160 && pixel[2] < 140;
        }
    }
    EXPECT_TRUE(gold) << "no gold name on the first line";
}

// The bundled sample story is built from the guide's patterns on the
// template's screens: Enter on the title starts it, it asks the player's
// name, and a click per page (each page long shown) leads to the first page
// with a speaker, which waits with the street behind, the character faded
// in, the window and the name in the name box. Points and colours come from
// the story's pictures and the template's window.
TEST(DemoStoryScene, TheFirstSpeakerShowsEveryPart) {
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    // Saves and settings stay in the copy, not in the sources.
    const fsys::path game = fsys::path(work.Path()) / "demo";
    fsys::copy(fsys::path(KORVANE_TEST_GAMES_DIR) / ".." / ".." / "demo", game, fsys::copy_options::recursive);
    fsys::remove_all(game / "save");
    // Four narrated pages, one click each once the page has long appeared.
    work.Write("play.txt", "60 key RETURN\n100 dialog text Rin\n500 click 640 600\n800 click 640 600\n"
                           "1100 click 640 600\n1400 click 640 600\n");
    const std::string shot = work.Path() + "/shot.png";
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.string(), "--headless", "--frames", "1600", "--input",
                                                        work.Path() + "/play.txt", "--screenshot", shot});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("story: the player is Rin"), std::string::npos) << result.err;
    // Aoi's first page: the line with her voice.
    std::ifstream story((game / "story.iet").string());
    int line = 0;
    int voiceLine = 0;
    for (std::string text; std::getline(story, text) && voiceLine == 0;) {
        ++line;
        if (text.find("[voice ") != std::string::npos) voiceLine = line;
    }
    ASSERT_GT(voiceLine, 0);
    EXPECT_NE(result.err.find("waiting for a click at story.iet(" + std::to_string(voiceLine) + ")"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("]"), std::string::npos) << "an error or warning was logged:\n" << result.err;

    SImage image;
    ASSERT_TRUE(ReadPng(shot, image));
    ASSERT_EQ(image.width, 1280);
    auto channels = [&image](int x, int y) {
        const uint32_t rgb = image.Rgb(x, y);
        return std::array<int, 3>{int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    };
    // The street's evening sky (3A2A6A at the top).
    const auto sky = channels(640, 10);
    EXPECT_GT(sky[2], sky[0] + 30) << "the street is not shown";
    // Aoi (chara_aoi.png at 80,100) in her blue dress (3A5AA8), above the window.
    const auto dress = channels(80 + 120, 100 + 320);
    EXPECT_GT(dress[2], dress[0] + 60) << "Aoi is not shown";
    // The name in the name box (60,428): light yellow (FFE8A0) glyphs.
    bool named = false;
    for (int y = 438; y < 470 && !named; ++y) {
        for (int x = 96; x < 160 && !named; ++x) {
            const auto pixel = channels(x, y);
            named = pixel[0] > 200 && pixel[1] > 190 && pixel[2] < 190;
        }
    }
    EXPECT_TRUE(named) << "no name in the name box";
}

}  // namespace
}  // namespace korvane
