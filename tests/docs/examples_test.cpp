// Every example of docs/reference/ runs: each "iet" block is the main.iet
// of a small game (320x240, UTF-8, the pictures and sounds of
// tests/games/docs_examples/image/, sound/ and movie/), run headless with warnings
// and errors logged. The run must end normally and log nothing but the lines of the
// "log" block that follows the example (nothing when there is none); an
// "input" block before the "log" block is played as scripted input, and
// blocks marked "file=NAME" before the example are written beside it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "markdown_doc.h"

namespace korvane {
namespace {

constexpr const char* kExampleSystemIni =
    "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nNO_SAVE=1\n";
constexpr int kExampleFrames = 30;
const char* const kReferencePages[] = {"tags.md", "syntax.md", "var-functions.md", "variables.md"};

struct SExample {
    std::string page;
    std::string entry;  // the heading it belongs to ("" before the first)
    int line = 0;
    std::string script;
    // Files written beside main.iet: the "file=NAME" blocks since the
    // previous example (a macro.iet, a tag.ini the example needs).
    std::vector<std::pair<std::string, std::string>> files;
    std::string input;
    std::string log;
    bool hasLog = false;
};

std::vector<SExample> ReadExamples() {
    std::vector<SExample> examples;
    for (const char* page : kReferencePages) {
        const SMarkdownDoc doc = ReadMarkdownFile(DocsFolder() + "/reference/" + page);
        // The heading above each line, to name the examples.
        std::vector<std::pair<int, std::string>> headings;
        for (const SDocEntry& entry : doc.entries) headings.emplace_back(entry.line, entry.name);
        std::vector<std::pair<std::string, std::string>> files;
        for (size_t i = 0; i < doc.blocks.size(); ++i) {
            const SCodeBlock& block = doc.blocks[i];
            if (const std::string file = InfoValue(block.info, "file"); !file.empty()) {
                files.emplace_back(file, block.text);
                continue;
            }
            if (InfoLanguage(block.info) != "iet") continue;
            SExample example{page, "", block.line, block.text, files, "", "", false};
            files.clear();
            for (const auto& [line, name] : headings) {
                if (line < block.line) example.entry = name;
            }
            for (size_t next = i + 1; next < doc.blocks.size(); ++next) {
                const std::string language = InfoLanguage(doc.blocks[next].info);
                if (language == "input" && example.input.empty()) {
                    example.input = doc.blocks[next].text;
                } else if (language == "log") {
                    example.log = doc.blocks[next].text;
                    example.hasLog = true;
                    break;
                } else {
                    break;
                }
            }
            examples.push_back(example);
        }
    }
    return examples;
}

std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The program's own end-of-run lines are not the game's log.
        if (line.rfind("korvane: ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// Names the example in test output instead of dumping its bytes.
void PrintTo(const SExample& example, std::ostream* out) { *out << example.page << ":" << example.line; }

class CReferenceExample : public testing::TestWithParam<SExample> {};

TEST_P(CReferenceExample, RunsWithoutErrors) {
    const SExample& example = GetParam();
    CTempFolder game;
    ASSERT_FALSE(game.Path().empty());
    game.Write("system.ini", kExampleSystemIni);
    game.Write("main.iet", example.script);
    // Blocks for the same file add up, as the page shows them one by one.
    for (const auto& [name, text] : example.files) {
        std::ofstream(std::filesystem::path(game.Path()) / name, std::ios::binary | std::ios::app) << text;
    }
    // The fixture folders (image/, sound/, movie/) go beside it as they are.
    const std::filesystem::path fixtures = std::filesystem::path(KORVANE_TEST_GAMES_DIR) / "docs_examples";
    for (const char* folder : {"image", "sound", "movie"}) {
        std::filesystem::copy(fixtures / folder, std::filesystem::path(game.Path()) / folder);
    }
    std::vector<std::string> arguments = {game.Path(), "--headless", "--frames", std::to_string(kExampleFrames),
                                          "--debug-mode", "1", "--debug-level", "2"};
    if (!example.input.empty()) {
        game.Write("input.txt", example.input);
        arguments.insert(arguments.end(), {"--input", game.Path() + "/input.txt"});
    }
    SProgramResult result = RunProgram(KORVANE_BINARY, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(LogLines(result.err), LogLines(example.log))
        << "docs/reference/" << example.page << " line " << example.line << "\n"
        << example.script;
}

std::string ExampleName(const testing::TestParamInfo<SExample>& info) {
    std::string name;
    // Page, entry and line: "tags_lyc_L120" (unique by the line).
    const std::string page = info.param.page.substr(0, info.param.page.find('.'));
    for (char c : page + "_" + info.param.entry + "_L" + std::to_string(info.param.line)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Docs, CReferenceExample, testing::ValuesIn(ReadExamples()), ExampleName);

// The reader above finds what the pages hold: a page without examples
// would let every check pass unseen.
TEST(ReferenceExamples, EveryPageHasExamples) {
    for (const char* page : kReferencePages) {
        int count = 0;
        for (const SExample& example : ReadExamples()) count += example.page == page ? 1 : 0;
        EXPECT_GT(count, 0) << page;
    }
}

}  // namespace
}  // namespace korvane
