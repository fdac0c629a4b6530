// End-to-end: what authors see of errors: the developer overlay, strict runs,
// English messages and the state a run ended in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

using testing::HasSubstr;

// A blue screen, taller than the overlay panel of one error.
constexpr const char* kUnknownTagGame = "[lyc id=bg width=64 height=120 color=0000ff]\n[flip]\n[nosuch a=1]\n[stop]\n";

// Every test's game shares this 64 by 120 UTF-8 setup with saving off, so runs differ only in
// main.iet.
void WriteGame(const CTempFolder& game, const std::string& script) {
    game.Write("system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet", script);
}

// Five frames are enough for each script here to reach its last wait; EndOfRun expects that count
// in its message.
SProgramResult RunGame(const CTempFolder& game, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {game.Path(), "--headless", "--frames", "5"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(KORVANE_BINARY, arguments);
}

// The run is checked with EXPECT, not ASSERT, so a failed run still yields whatever image could be
// read and the test goes on; the run is copied out only when `result` is given.
SImage Shot(const CTempFolder& game, std::vector<std::string> extra, SProgramResult* result = nullptr) {
    CTempFolder temp;
    const std::string path = temp.Path() + "/shot.png";
    extra.push_back("--screenshot");
    extra.push_back(path);
    SProgramResult run = RunGame(game, extra);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (result) *result = run;
    SImage image;
    EXPECT_TRUE(ReadPng(path, image)) << run.err;
    return image;
}

// The panel colour (0x400000 at alpha 0xD8) over the blue layer, through
// the layer blend d + (A(s - d) >> 8) with the shift rounding down.
uint32_t PanelOverBlue() {
    // Red: (216 * 64) >> 8 = 54 (0x36); green stays 0; blue: 255 + ((216 * -255) >> 8) = 255 - 216
    // = 39 (0x27), because -55080 >> 8 rounds down to -216; so 0x360027.
    const int alpha = 0xD8;
    auto mix = [alpha](int source, int below) { return uint32_t(below + ((alpha * (source - below)) >> 8)); };
    return mix(0x40, 0x00) << 16 | mix(0x00, 0x00) << 8 | mix(0x00, 0xFF);
}

// Without developer mode the unknown tag is neither printed nor drawn; with it the report goes to
// stderr and a panel covers the top, while row 100 of the 120-row stage stays blue.
TEST(DeveloperMode, ShowsErrorsOverTheStageAndOnStderr) {
    CTempFolder game;
    WriteGame(game, kUnknownTagGame);
    SProgramResult plainRun;
    SImage plain = Shot(game, {}, &plainRun);
    EXPECT_THAT(plainRun.err, testing::Not(HasSubstr("nosuch"))) << "no report without developer mode";
    EXPECT_EQ(plain.Rgb(2, 2), 0x0000FFu);

    SProgramResult devRun;
    SImage dev = Shot(game, {"--dev"}, &devRun);
    EXPECT_THAT(devRun.err, HasSubstr("main.iet(3): [nosuch a=\"1\"] 未知のタグ、または未定義のマクロです。\n"));
    EXPECT_EQ(dev.Rgb(2, 2), PanelOverBlue()) << "the panel's margin";
    EXPECT_EQ(dev.Rgb(2, 100), 0x0000FFu) << "below the panel";

    // A debug mode from the command line is developer mode too.
    SImage debug = Shot(game, {"--debug-mode", "1", "--debug-level", "0"});
    EXPECT_EQ(debug.Rgb(2, 2), PanelOverBlue());
}

// The click at frame 2 clears both the margin and a point inside the panel, leaving the blue
// layer.
TEST(DeveloperMode, AClickDismissesTheOverlay) {
    CTempFolder game;
    WriteGame(game, kUnknownTagGame);
    game.Write("input.txt", "2 click 30 30\n");
    SImage dismissed = Shot(game, {"--dev", "--input", game.Path() + "/input.txt"});
    EXPECT_EQ(dismissed.Rgb(2, 2), 0x0000FFu);
    EXPECT_EQ(dismissed.Rgb(40, 20), 0x0000FFu);
}

// Two errors (an unknown tag and a jump to a missing label) give exit status 3 and a one-line
// summary naming only the first; a run without errors exits 0 with nothing on stderr.
TEST(StrictRun, ExitsWithThreeAfterErrorsAndSummarises) {
    CTempFolder game;
    WriteGame(game, "[nosuch a=1]\n[jump label=nowhere]\n[exit]\n");
    SProgramResult failed = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--strict"});
    EXPECT_EQ(failed.exitStatus, 3) << failed.err;
    EXPECT_EQ(failed.err,
              "korvane: strict: 2 errors reported; the first at main.iet(1): [nosuch a=\"1\"] "
              "未知のタグ、または未定義のマクロです。\n");

    CTempFolder clean;
    WriteGame(clean, "[debugprint data=fine]\n[exit]\n");
    SProgramResult passed = RunProgram(KORVANE_BINARY, {clean.Path(), "--headless", "--strict"});
    EXPECT_EQ(passed.exitStatus, 0) << passed.err;
    EXPECT_EQ(passed.err, "");

    // The same failing game run without --strict still exits 0.
    SProgramResult lenient = RunProgram(KORVANE_BINARY, {game.Path(), "--headless"});
    EXPECT_EQ(lenient.exitStatus, 0) << "errors fail only strict runs";
}

TEST(MessageLanguage, EnglishFromTheOptionOrTheEnvironment) {
    CTempFolder game;
    WriteGame(game, "[nosuch]\n[/if]\n[exit]\n");
    // Debug mode 1 at level 1 is what prints the errors; without it stderr would be empty in every
    // case.
    const std::vector<std::string> logged = {"--debug-mode", "1", "--debug-level", "1"};
    const std::string english =
        "main.iet(2): /if without a matching if.\n"
        "main.iet(1): [nosuch] Unknown tag, or a macro that is not defined.\n";
    const std::string japanese =
        "main.iet(2): /if に対応する if が見つかりません。\n"
        "main.iet(1): [nosuch] 未知のタグ、または未定義のマクロです。\n";
    struct SCase {
        const char* name;
        std::vector<std::string> prefix;  // run through env when set
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {"default", {}, {}, japanese},
        {"--messages en", {}, {"--messages", "en"}, english},
        {"--messages ja", {}, {"--messages", "ja"}, japanese},
        {"environment", {"env", "KORVANE_MESSAGES=en"}, {}, english},
        {"the option wins", {"env", "KORVANE_MESSAGES=en"}, {"--messages", "ja"}, japanese},
    };
    // The list is built with the env prefix first, then its front is taken off as the program:
    // either the engine itself, or /usr/bin/env with the variable and the engine as its first
    // arguments.
    for (const SCase& c : cases) {
        std::vector<std::string> arguments = c.prefix;
        arguments.push_back(KORVANE_BINARY);
        arguments.push_back(game.Path());
        arguments.push_back("--headless");
        arguments.insert(arguments.end(), logged.begin(), logged.end());
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string program = arguments.front();
        arguments.erase(arguments.begin());
        SProgramResult result = RunProgram(program == "env" ? "/usr/bin/env" : program, arguments);
        EXPECT_EQ(result.exitStatus, 0) << c.name << result.err;
        EXPECT_EQ(result.err, c.expected) << c.name;
    }
    // A language other than ja or en is refused with exit status 2.
    SProgramResult bad = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--messages", "fr"});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_THAT(bad.err, HasSubstr("--messages takes ja or en, not 'fr'"));
}

TEST(EndOfRun, NamesTheStateInWords) {
    struct SCase {
        const char* script;
        const char* line;
    } cases[] = {
        {"[debugprint data=x]\n[wait input=1 time=100000]\n", "korvane: stopped after 5 frames, waiting for a click at main.iet(2) "
                                                  "(interpreter state 1)\n"},
        {"\n[wait time=100000]\n", "korvane: stopped after 5 frames, waiting at main.iet(2) (interpreter state 4)\n"},
        {"[stop]\n", "korvane: stopped after 5 frames, stopped at main.iet(1) (interpreter state 3)\n"},
    };
    for (const SCase& c : cases) {
        CTempFolder game;
        WriteGame(game, c.script);
        SProgramResult result = RunGame(game, {});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, c.line) << c.script;
    }
}

}  // namespace
}  // namespace korvane
