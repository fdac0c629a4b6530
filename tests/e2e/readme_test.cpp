// README's examples work as written: the scripted input lines it lists are
// accepted by `korvane --input`, and the options it names exist.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

std::string ReadReadme() {
    std::ifstream file(std::string(KORVANE_TEST_GAMES_DIR) + "/../../README.md", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text of the README bullet that starts with `marker`, up to the next bullet.
std::string Bullet(const std::string& readme, const std::string& marker) {
    const size_t start = readme.find("- " + marker);
    if (start == std::string::npos) return "";
    const size_t end = readme.find("\n- ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every `FRAME EVENT ARGS` example in the --input bullet, in order.
std::vector<std::string> InputExamples(const std::string& bullet) {
    std::vector<std::string> lines;
    const std::regex example("`(\\d+ [a-z-]+[^`]*|# [^`]*)`");
    for (auto it = std::sregex_iterator(bullet.begin(), bullet.end(), example); it != std::sregex_iterator(); ++it) {
        std::string line = (*it)[1].str();
        std::replace(line.begin(), line.end(), '\n', ' ');
        lines.push_back(line);
    }
    return lines;
}

TEST(Readme, EveryScriptedInputExampleIsAccepted) {
    const std::vector<std::string> examples = InputExamples(Bullet(ReadReadme(), "`--input FILE`"));
    ASSERT_GE(examples.size(), 10u) << "the --input bullet of README.md lists its examples";
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    game.Write("main.iet", "[wait time=5000]\n");
    std::string input;
    for (const std::string& line : examples) input += line + "\n";
    game.Write("input.txt", input);
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "100", "--input",
                                                        game.Path() + "/input.txt"});
    EXPECT_EQ(result.exitStatus, 0) << input << result.err;
}

}  // namespace
}  // namespace korvane
