// Runs an authors' page as written: its "file=PATH" blocks are written
// into an empty folder (appended in order), then every line of its "sh"
// blocks runs there through /bin/sh, with `korvane` and `korvane-tool` on
// the PATH. "cd DIR" lines move the folder the later lines run in. A "log"
// block after a block of commands holds the game log of its last run
// (stderr without the engine's own "korvane: " lines, unless the block
// shows some); an "out" block holds its standard output. Every command
// must succeed, except the last of a block marked "sh exit=N", which must
// end with status N.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "markdown_doc.h"

namespace korvane {

// The lines of a run's stderr that the game logged: every line except the
// engine's own "korvane: " lines, unless `keepEngineLines`.
std::vector<std::string> GameLog(const std::string& text, bool keepEngineLines = false);

// Writes the page's "file=PATH" blocks below `root`, appending blocks that
// name the same file; returns how many blocks were written.
int WritePageFiles(const SMarkdownDoc& page, const std::filesystem::path& root);

// Copies every file of `from` into the folder `to` (made when missing).
void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to);

struct SPageRun {
    std::string command;  // as written on the page
    int line = 0;         // its line on the page
    SProgramResult result;
    bool logChecked = false;
};

struct SPageRunSummary {
    std::vector<SPageRun> runs;
    int checkedLogs = 0;     // "log" blocks compared
    int checkedOutputs = 0;  // "out" blocks compared
};

// Runs the page's commands from `root` and checks their exit statuses and
// the "log" and "out" blocks with gtest expectations naming `pageName` and
// the page line. A game run without a log block must log nothing. Stops
// at the first command that cannot run (a "cd" to no folder).
void RunPageCommands(const SMarkdownDoc& page, const std::string& pageName, const std::filesystem::path& root,
                     SPageRunSummary& summary);

// The blocks a page may hold: files, commands, and the log or output of
// the commands before them.
bool IsRunnableBlock(const SCodeBlock& block);

}  // namespace korvane
