// Running an authors' page as written (see guide_runner.h).
#include "guide_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fs/temp_dir.h"

namespace korvane {

namespace fsys = std::filesystem;

namespace {

// Puts the built programs first on the PATH for the shell the commands
// run in, as an installed engine would be.
class CProgramsOnPath {
public:
    // The prior PATH is saved so the destructor can restore it; an unset PATH is saved as "", and
    // "/usr/bin:/bin" then stands in for it.
    CProgramsOnPath() {
        const char* path = std::getenv("PATH");
        m_saved = path ? path : "";
        // Only the folders holding the two binaries are taken, joined by ":"; a binary at
        // /build/bin/korvane contributes /build/bin.
        const std::string programs = fsys::path(KORVANE_BINARY).parent_path().string() + ":" +
                                     fsys::path(KORVANE_TOOL_BINARY).parent_path().string();
        setenv("PATH", (programs + ":" + (m_saved.empty() ? "/usr/bin:/bin" : m_saved)).c_str(), 1);
    }
    ~CProgramsOnPath() { setenv("PATH", m_saved.c_str(), 1); }
    // Copying is disabled, so exactly one object restores the saved PATH.
    CProgramsOnPath(const CProgramsOnPath&) = delete;
    CProgramsOnPath& operator=(const CProgramsOnPath&) = delete;

private:
    std::string m_saved;
};

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// True if any line starts with "korvane: ", the prefix of the engine's own lines.
bool HasEngineLine(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("korvane: ", 0) == 0) return true;
    }
    return false;
}

// The trailing space is part of the check, so "korvane-tool ..." and a bare "korvane" are not game
// runs.
bool IsGameRun(const std::string& command) { return command.rfind("korvane ", 0) == 0; }

}  // namespace

// Without keepEngineLines, lines starting with "korvane: " are dropped and only the game's lines
// remain.
std::vector<std::string> GameLog(const std::string& text, bool keepEngineLines) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (keepEngineLines || line.rfind("korvane: ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// Files are opened in append mode, so several blocks naming the same path are joined in page
// order. The count is of blocks, not distinct files, and parent folders are created as needed.
int WritePageFiles(const SMarkdownDoc& page, const fsys::path& root) {
    int files = 0;
    for (const SCodeBlock& block : page.blocks) {
        const std::string file = InfoValue(block.info, "file");
        if (file.empty()) continue;
        fsys::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary | std::ios::app) << block.text;
        ++files;
    }
    return files;
}

void CopyFolder(const fsys::path& from, const fsys::path& to) {
    fsys::create_directories(to);
    // overwrite_existing lets a second copy into the same folder replace same-named files from the
    // first copy.
    fsys::copy(from, to, fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
}

bool IsRunnableBlock(const SCodeBlock& block) {
    const std::string language = InfoLanguage(block.info);
    // A block counts as runnable if it names a file, whatever its language, or if it is an "sh",
    // "log" or "out" block.
    return !InfoValue(block.info, "file").empty() || language == "sh" || language == "log" || language == "out";
}

void RunPageCommands(const SMarkdownDoc& page, const std::string& pageName, const fsys::path& root,
                     SPageRunSummary& summary) {
    // The PATH change lasts for this whole call and is undone on return, including an early return
    // from a failed ASSERT.
    CProgramsOnPath programs;
    fsys::path current = root;
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const SCodeBlock& block = page.blocks[i];
        // An "sh" block that names a file is a script to write, not commands to run.
        if (InfoLanguage(block.info) != "sh" || !InfoValue(block.info, "file").empty()) continue;
        // The expected exit applies only to the block's last command; every other command must
        // exit 0.
        const std::string expectedExit = InfoValue(block.info, "exit");
        std::istringstream lines(block.text);
        int offset = 0;
        const size_t firstRun = summary.runs.size();
        for (std::string line; std::getline(lines, line);) {
            ++offset;
            std::vector<std::string> words = Words(line);
            // Blank lines and lines whose first word starts with "#" are skipped but still counted
            // in offset.
            if (words.empty() || words[0][0] == '#') continue;
            // Each line runs in its own shell, so "cd" is handled here. It changes current for the
            // lines that follow and for later blocks of the page.
            if (words[0] == "cd") {
                ASSERT_EQ(words.size(), 2u) << pageName << ": " << line;
                // weakly_canonical folds ".." so "cd .." moves up a level.
                current = fsys::weakly_canonical(current / words[1]);
                ASSERT_TRUE(fsys::is_directory(current)) << pageName << ": " << line;
                continue;
            }
            // The engine resolves relative paths against the working folder,
            // as it does for an author at a terminal.
            CCurrentFolderScope folder(current);
            summary.runs.push_back(SPageRun{line, block.line + offset, RunProgram("/bin/sh", {"-c", line}), false});
        }
        // A block holding only "cd" lines or comments fails, since it has no result to check.
        ASSERT_GT(summary.runs.size(), firstRun) << pageName << " line " << block.line << ": no command";
        for (size_t run = firstRun; run < summary.runs.size(); ++run) {
            const SPageRun& done = summary.runs[run];
            const bool last = run + 1 == summary.runs.size();
            // With exit=2 the last command must exit 2; a value atoi cannot read gives 0.
            const int wanted = last && !expectedExit.empty() ? std::atoi(expectedExit.c_str()) : 0;
            EXPECT_EQ(done.result.exitStatus, wanted)
                << pageName << " line " << done.line << ": " << done.command << "\n"
                << done.result.err;
        }
        // The log and output blocks after a block of commands belong to its
        // last run.
        SPageRun& last = summary.runs.back();
        // Every "log" and "out" block directly after the commands is checked, stopping at the
        // first block of any other kind.
        for (size_t next = i + 1; next < page.blocks.size(); ++next) {
            const SCodeBlock& shown = page.blocks[next];
            const std::string language = InfoLanguage(shown.info);
            if (language == "log") {
                // Engine lines are compared only when the shown log contains one; otherwise they
                // are stripped from both sides.
                const bool engineLines = HasEngineLine(shown.text);
                EXPECT_EQ(GameLog(last.result.err, engineLines), GameLog(shown.text, engineLines))
                    << pageName << " line " << shown.line << ": the log of " << last.command;
                last.logChecked = true;
                ++summary.checkedLogs;
            } else if (language == "out") {
                EXPECT_EQ(last.result.out, shown.text)
                    << pageName << " line " << shown.line << ": the output of " << last.command;
                ++summary.checkedOutputs;
            } else {
                break;
            }
        }
    }
    // A run of the game without a log block logs nothing: no warning or
    // error slips past it.
    for (const SPageRun& run : summary.runs) {
        // Engine lines are ignored here, so only the game's own lines must be absent.
        if (!run.logChecked && IsGameRun(run.command)) {
            EXPECT_EQ(GameLog(run.result.err), std::vector<std::string>{})
                << pageName << " line " << run.line << ": " << run.command;
        }
    }
}

}  // namespace korvane
