// Every page of the authors' guide (docs/guide/) works as written: each
// page builds its game in an empty folder from its "file=PATH" blocks (with
// the pictures of tests/games/docs_guide/image and guide_pages/image and the
// sounds and movies of tests/games/docs_examples copied into mygame/
// first), runs its "sh"
// blocks, and must show exactly the logs and outputs the page shows. The
// table of contents lists every page, and every link of the guide leads
// to a file and heading that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guide_runner.h"
#include "markdown_doc.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

fsys::path GuideFolder() { return fsys::path(DocsFolder()) / "guide"; }

// The pages, without the table of contents, in name order.
std::vector<std::string> GuidePages() {
    std::vector<std::string> pages;
    std::error_code error;
    for (const auto& entry : fsys::directory_iterator(GuideFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".md" && name != "README.md") pages.push_back(name);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

class GuidePage : public testing::TestWithParam<std::string> {};

TEST_P(GuidePage, EverySnippetRunsAsWritten) {
    const std::string name = GetParam();
    const SMarkdownDoc page = ReadMarkdownFile((GuideFolder() / name).string());
    CTempFolder work;
    ASSERT_FALSE(work.Path().empty());
    const fsys::path root = work.Path();
    const fsys::path games(KORVANE_TEST_GAMES_DIR);
    CopyFolder(games / "docs_guide" / "image", root / "mygame" / "image");
    CopyFolder(games / "guide_pages" / "image", root / "mygame" / "image");
    CopyFolder(games / "docs_examples" / "sound", root / "mygame" / "sound");
    CopyFolder(games / "docs_examples" / "movie", root / "mygame" / "movie");
    // Nothing on the page escapes the run.
    for (const SCodeBlock& block : page.blocks) {
        EXPECT_TRUE(IsRunnableBlock(block)) << name << " line " << block.line << ": a block the test does not run";
    }
    ASSERT_GT(WritePageFiles(page, root), 0) << name << " builds no game";
    SPageRunSummary summary;
    RunPageCommands(page, name, root, summary);
    const bool playsTheGame = std::any_of(summary.runs.begin(), summary.runs.end(), [](const SPageRun& run) {
        return run.command.rfind("korvane ", 0) == 0;
    });
    EXPECT_TRUE(playsTheGame) << name << " never runs its game";
    EXPECT_GE(summary.checkedLogs + summary.checkedOutputs, 1) << name << " shows no result of its commands";
}

// The test's name: the page's file name without ".md", "-" as "_".
std::string PageTestName(const testing::TestParamInfo<std::string>& page) {
    std::string test = fsys::path(page.param).stem().string();
    for (char& c : test) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return test;
}

INSTANTIATE_TEST_SUITE_P(Guide, GuidePage, testing::ValuesIn(GuidePages()), PageTestName);

// The anchor a Markdown heading gets: lower case, spaces to "-", other
// punctuation dropped.
std::string HeadingAnchor(const std::string& heading) {
    std::string anchor;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) anchor += char(std::tolower(c));
        if (c == ' ') anchor += '-';
    }
    return anchor;
}

std::set<std::string> Anchors(const fsys::path& file) {
    std::set<std::string> anchors;
    const std::regex heading("^#{1,6} +(.*)$");
    std::istringstream in(ReadTextFile(file.string()));
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) inBlock = !inBlock;
        std::smatch match;
        if (!inBlock && std::regex_match(line, match, heading)) anchors.insert(HeadingAnchor(match[1].str()));
    }
    return anchors;
}

// The relative links of a Markdown text outside code blocks: "(target)"
// after "]".
std::vector<std::string> RelativeLinks(const std::string& text) {
    std::vector<std::string> links;
    std::string prose;
    std::istringstream in(text);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) inBlock = !inBlock;
        if (!inBlock) prose += line + "\n";
    }
    const std::regex link("\\]\\(([^)\\s]+)\\)");
    for (auto it = std::sregex_iterator(prose.begin(), prose.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1].str();
        if (target.find("://") == std::string::npos && target.rfind("mailto:", 0) != 0) links.push_back(target);
    }
    return links;
}

TEST(GuideContents, EveryPageIsListedAndEveryLinkLeadsSomewhere) {
    const std::vector<std::string> pages = GuidePages();
    ASSERT_FALSE(pages.empty());
    const std::string contents = ReadTextFile((GuideFolder() / "README.md").string());
    ASSERT_FALSE(contents.empty()) << "docs/guide/README.md is missing";
    const std::vector<std::string> listed = RelativeLinks(contents);
    for (const std::string& page : pages) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), page), listed.end()) << page << " is not in the contents";
    }
    const std::vector<std::string> fromDocs = RelativeLinks(ReadTextFile(DocsFolder() + "/README.md"));
    EXPECT_NE(std::find(fromDocs.begin(), fromDocs.end(), "guide/README.md"), fromDocs.end())
        << "docs/README.md does not lead to the guide";

    std::vector<std::string> files = pages;
    files.push_back("README.md");
    for (const std::string& file : files) {
        for (const std::string& link : RelativeLinks(ReadTextFile((GuideFolder() / file).string()))) {
            const size_t hash = link.find('#');
            const fsys::path target =
                hash == 0 ? GuideFolder() / file : GuideFolder() / link.substr(0, hash);
            EXPECT_TRUE(fsys::exists(target)) << file << ": the link " << link << " leads nowhere";
            if (hash == std::string::npos || !fsys::is_regular_file(target)) continue;
            EXPECT_TRUE(Anchors(target).contains(link.substr(hash + 1)))
                << file << ": the link " << link << " names no heading";
        }
    }
}

}  // namespace
}  // namespace korvane
