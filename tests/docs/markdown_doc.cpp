// Reading the documentation's Markdown for the tests: entries and code blocks.
#include "markdown_doc.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace korvane {

namespace {

// The level of a heading line ("### x" → 3), 0 for other lines.
int HeadingLevel(const std::string& line) {
    // Counting leading '#' gives the level: "### x" has three hashes then a space, so 3, while
    // "#x" (no space after the hash) and a line with no leading '#' give 0.
    size_t hashes = line.find_first_not_of('#');
    // A line of only hashes makes find_first_not_of return npos, so "###" alone is no heading;
    // seven or more hashes are not one either.
    if (hashes == 0 || hashes == std::string::npos || hashes > 6 || line[hashes] != ' ') return 0;
    return int(hashes);
}

// Strips spaces, tabs and carriage returns at both ends, so CRLF files trim the same; a line of
// only those gives "".
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

SMarkdownDoc ParseMarkdown(const std::string& text) {
    SMarkdownDoc doc;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inBlock = false;
    SCodeBlock block;
    // Entries whose heading has been read and whose body is still open;
    // more than one while headings follow each other directly.
    std::vector<SDocEntry> open;
    // Set by a non-blank line or a closed fence while entries are open; a following "###" heading
    // joins the open family only while this is false.
    bool openHasBody = false;
    // Every open entry takes the last one's body and blocks: "### a", "### b", "text" gives both a
    // and b the body "text".
    auto closeEntries = [&] {
        for (SDocEntry& entry : open) {
            entry.body = open.back().body;
            entry.blocks = open.back().blocks;
        }
        for (SDocEntry& entry : open) doc.entries.push_back(std::move(entry));
        open.clear();
        openHasBody = false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Any line beginning with three backticks toggles the fence; only the opening one's
        // trimmed remainder becomes the info string, and fence lines also go into the entry body.
        if (line.rfind("```", 0) == 0) {
            if (!inBlock) {
                inBlock = true;
                block = SCodeBlock{Trimmed(line.substr(3)), "", number};
            } else {
                inBlock = false;
                doc.blocks.push_back(block);
                if (!open.empty()) {
                    open.back().blocks.push_back(block);
                    openHasBody = true;
                }
            }
            if (!open.empty()) open.back().body += line + "\n";
            continue;
        }
        // Lines inside a fence never reach the heading check, so a "### x" in a code block opens
        // no entry.
        if (inBlock) {
            block.text += line + "\n";
            if (!open.empty()) open.back().body += line + "\n";
            continue;
        }
        const int level = HeadingLevel(line);
        // Levels 1 and 2 always close the open entries and open none, so their text belongs to no
        // entry; level 3 closes only when the family has a body; levels 4 to 6 fall through as
        // body text.
        if (level >= 1 && level <= 3) {
            if (openHasBody || level < 3) closeEntries();
            if (level == 3) open.push_back(SDocEntry{Trimmed(line.substr(4)), number, "", {}});
            continue;
        }
        if (!open.empty()) {
            open.back().body += line + "\n";
            if (!IsBlank(line)) openHasBody = true;
        }
    }
    closeEntries();
    return doc;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SMarkdownDoc ReadMarkdownFile(const std::string& path) { return ParseMarkdown(ReadTextFile(path)); }

std::string DocsFolder() { return std::string(KORVANE_TEST_GAMES_DIR) + "/../../docs"; }

// With no space, find gives npos and substr returns the whole info string.
std::string InfoLanguage(const std::string& info) { return info.substr(0, info.find(' ')); }

// The first word starting with "key=" wins: "ini file=a.ini" gives "a.ini" for "file"; "file="
// alone gives "", the same as absent.
std::string InfoValue(const std::string& info, const std::string& key) {
    std::istringstream words(info);
    const std::string prefix = key + "=";
    for (std::string word; words >> word;) {
        if (word.rfind(prefix, 0) == 0) return word.substr(prefix.size());
    }
    return "";
}

}  // namespace korvane
