// The route-coverage section of docs/reference/command-line.md works as
// written: its files (blocks marked "file=PATH") go into an empty folder,
// every line of its "sh" blocks runs there, and the "text" block after a
// block of commands is exactly what the last of them printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "fs/temp_dir.h"
#include "markdown_doc.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

// The first and last line (1-based) of the section under `heading`.
std::pair<int, int> SectionLines(const std::string& text, const std::string& heading) {
    std::istringstream in(text);
    int number = 0;
    int first = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line == heading) {
            first = number;
        } else if (first && line.rfind("## ", 0) == 0) {
            return {first, number - 1};
        }
    }
    // With no later "## " line the section runs to the last line; with no heading at all both
    // values are 0, which the assertion below catches.
    return {first, first ? number : 0};
}

TEST(RouteCoverageReference, EverySnippetRunsAsWritten) {
    const std::string page = DocsFolder() + "/reference/command-line.md";
    const auto [sectionStart, sectionEnd] = SectionLines(ReadTextFile(page), "## Route coverage");
    ASSERT_GT(sectionStart, 0) << "no route coverage section in " << page;
    std::vector<SCodeBlock> blocks;
    for (const SCodeBlock& block : ReadMarkdownFile(page).blocks) {
        // Only blocks lying strictly between the heading line and the section's last line are
        // kept, so blocks from other sections of the page are ignored.
        if (block.line > sectionStart && block.line < sectionEnd) blocks.push_back(block);
    }
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    int files = 0;
    for (const SCodeBlock& block : blocks) {
        const std::string file = InfoValue(block.info, "file");
        if (file.empty()) continue;
        work.Write(file, block.text);
        ++files;
    }
    // At least three file blocks must be found, or the test stops before running anything.
    ASSERT_GE(files, 3);

    CCurrentFolderScope folder(work.Path());
    int checked = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Only blocks whose info is exactly "sh" run; the "file" blocks were written above and are
        // skipped here.
        if (blocks[i].info != "sh") continue;
        std::istringstream lines(blocks[i].text);
        SProgramResult last;
        std::string command;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::vector<std::string> words;
            // Words are split on whitespace with no shell quoting, so a quoted argument containing
            // spaces becomes several words.
            for (std::string word; in >> word;) words.push_back(word);
            if (words.empty()) continue;
            std::string program;
            // The first word picks a built binary directly rather than searching the PATH; any
            // other program fails the test at that line.
            if (words[0] == "korvane") program = KORVANE_BINARY;
            if (words[0] == "korvane-tool") program = KORVANE_TOOL_BINARY;
            ASSERT_FALSE(program.empty()) << "a command the test cannot run: " << line;
            // Each command replaces the last result, so only the block's final command is compared
            // with the "text" block.
            last = RunProgram(program, {words.begin() + 1, words.end()});
            command = line;
            EXPECT_EQ(last.exitStatus, 0) << line << "\n" << last.err;
        }
        // The "text" block must come directly after the "sh" block, with no other block in
        // between.
        ASSERT_TRUE(i + 1 < blocks.size() && blocks[i + 1].info == "text")
            << "command-line.md line " << blocks[i].line << ": commands without the output they print";
        // The comparison is exact, including the trailing newline.
        EXPECT_EQ(last.out, blocks[i + 1].text) << "command-line.md line " << blocks[i].line << ": " << command;
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

}  // namespace
}  // namespace korvane
