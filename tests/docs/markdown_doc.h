// The parts of the authors' documentation the tests read: the entries of a
// reference page (one "### name" heading each) and its fenced code blocks.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// One fenced block: the info string after the opening fence ("iet",
// "ini file=system.ini", ...) and the lines between the fences, each with
// its line end.
struct SCodeBlock {
    std::string info;
    std::string text;
    int line = 0;  // 1-based line of the opening fence
};

// One "### name" heading with what follows it up to the next heading of
// level 1 to 3. Headings written one after another with nothing between
// them share the body of the last one (a family documented together).
struct SDocEntry {
    std::string name;
    int line = 0;
    std::string body;  // the shared body, blocks included
    std::vector<SCodeBlock> blocks;
};

struct SMarkdownDoc {
    std::vector<SDocEntry> entries;
    std::vector<SCodeBlock> blocks;  // every block of the page, in order
};

// Reads Markdown text; fences are lines starting with three backticks.
SMarkdownDoc ParseMarkdown(const std::string& text);
// Reads a file; an empty document when it cannot be read.
SMarkdownDoc ReadMarkdownFile(const std::string& path);
std::string ReadTextFile(const std::string& path);

// The folder of the documentation (docs/ at the top of the source tree).
std::string DocsFolder();

// The first word of an info string ("iet" of "iet file=main.iet") and the
// value of one of its `key=value` words (empty when absent).
std::string InfoLanguage(const std::string& info);
std::string InfoValue(const std::string& info, const std::string& key);

}  // namespace korvane
