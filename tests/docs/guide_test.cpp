// The getting-started guide works as written: its files are written into an
// empty folder (blocks marked "file=PATH", appended in order), the guide's
// pictures are copied in, and every line of its "sh" blocks is run there
// ("cd DIR", "korvane …", "korvane-tool …"). Each program must succeed, and
// a "log" block after a run holds exactly the lines that run logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "markdown_doc.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> GameLog(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("korvane: ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// Runs the programs from `folder`: the engine resolves relative paths
// against the working folder, as it does for an author at a terminal.
class CWorkingFolder {
public:
    explicit CWorkingFolder(const fsys::path& folder) : m_saved(fsys::current_path()) { fsys::current_path(folder); }
    ~CWorkingFolder() {
        std::error_code error;
        fsys::current_path(m_saved, error);
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

private:
    fsys::path m_saved;
};

struct SRun {
    std::string command;  // as written in the guide
    int line = 0;
    SProgramResult result;
    bool logChecked = false;
};

TEST(GettingStarted, EverySnippetRunsAsWritten) {
    const SMarkdownDoc guide = ReadMarkdownFile(DocsFolder() + "/getting-started.md");
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    const fsys::path root = work.Path();

    int files = 0;
    for (const SCodeBlock& block : guide.blocks) {
        const std::string file = InfoValue(block.info, "file");
        if (file.empty()) continue;
        fsys::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary | std::ios::app) << block.text;
        ++files;
    }
    ASSERT_GE(files, 3) << "the guide's files were not found";
    fsys::copy(fsys::path(KORVANE_TEST_GAMES_DIR) / "docs_guide" / "image", root / "mygame" / "image");

    fsys::path current = root;
    std::vector<SRun> runs;
    int checkedLogs = 0;
    for (size_t i = 0; i < guide.blocks.size(); ++i) {
        const SCodeBlock& block = guide.blocks[i];
        if (block.info != "sh") continue;
        std::istringstream lines(block.text);
        int offset = 0;
        for (std::string line; std::getline(lines, line);) {
            ++offset;
            std::vector<std::string> words = Words(line);
            if (words.empty() || words[0][0] == '#') continue;
            if (words[0] == "cd") {
                ASSERT_EQ(words.size(), 2u) << line;
                current = fsys::weakly_canonical(current / words[1]);
                ASSERT_TRUE(fsys::is_directory(current)) << line;
                continue;
            }
            std::string program;
            if (words[0] == "korvane") program = KORVANE_BINARY;
            if (words[0] == "korvane-tool") program = KORVANE_TOOL_BINARY;
            ASSERT_FALSE(program.empty()) << "a guide command the test cannot run: " << line;
            CWorkingFolder folder(current);
            SRun run{line, block.line + offset, RunProgram(program, {words.begin() + 1, words.end()}), false};
            EXPECT_EQ(run.result.exitStatus, 0) << line << "\n" << run.result.err;
            runs.push_back(run);
        }
        // The log block after a block of commands belongs to its last run.
        if (i + 1 < guide.blocks.size() && guide.blocks[i + 1].info == "log") {
            ASSERT_FALSE(runs.empty());
            EXPECT_EQ(GameLog(runs.back().result.err), GameLog(guide.blocks[i + 1].text))
                << "getting-started.md line " << runs.back().line << ": " << runs.back().command;
            runs.back().logChecked = true;
            ++checkedLogs;
        }
    }
    EXPECT_GE(checkedLogs, 2);
    // A run of the game without a log block logs nothing: no warning or
    // error slips past it.
    for (const SRun& run : runs) {
        if (!run.logChecked && run.command.rfind("korvane ", 0) == 0) {
            EXPECT_EQ(GameLog(run.result.err), std::vector<std::string>{}) << run.command;
        }
    }
    EXPECT_TRUE(fsys::exists(root / "mygame.pfs"));
}

}  // namespace
}  // namespace korvane
