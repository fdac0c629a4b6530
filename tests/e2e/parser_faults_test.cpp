// End-to-end: scripts with faulty bytes, unclosed quotes and unclosed tags are reported on the right line by the
// engine and by korvane-tool lint, and the rest of each script still runs and is checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

const std::string kUnclosedTag = "[ に対応する ] が見つかりません。タグは無視されます。";
const std::string kUnclosedQuote = "\" に対応する \" が見つかりません。タグは無視されます。";
const std::string kZeroByte = "NUL バイト (0x00) が見つかりました。無視されます。";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

SProgramResult RunGame(const CTempFolder& game) {
    return RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--debug-mode", "1", "--debug-level", "1"});
}

TEST(ParserFaults, TheEngineReportsEachFaultAndRunsTheRestOfAUtf8Script) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet",
               "[debugprint data=\"start\"]\n"
               "[debugprint data=\"never closed]\n"
               "[debugprint data=\"after an unclosed quote\"]\n"
               "; caf\xE9\n"  // Latin-1, whose lead byte would take the line feed and the bracket
               "[debugprint data=\"after a Latin-1 byte\"]\n"
               "\0[debugprint data=\"after a zero byte\"]\n"s
               "[wait time=1\n"
               "[debugprint data=\"after an unclosed tag\"]\n"
               "[jump label=end]\n"
               "*end\n"
               "[debugprint data=\"end\"]\n");
    SProgramResult result = RunGame(game);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(2): " + kUnclosedQuote, "main.iet(4): UTF-8 として不正なバイト 0xE9 が見つかりました。",
                            "main.iet(6): " + kZeroByte, "main.iet(7): " + kUnclosedTag, "main.iet(1): start",
                            "main.iet(3): after an unclosed quote", "main.iet(5): after a Latin-1 byte",
                            "main.iet(6): after a zero byte", "main.iet(8): after an unclosed tag", "main.iet(11): end"));
}

TEST(ParserFaults, TheEngineReportsStrayShiftJisLeadBytesAndRunsTheRest) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nNO_SAVE=1\n");
    game.Write("main.iet",
               "; a lead byte before the line end \x83\n"
               "[debugprint data=\"after a lead byte at a line end\"]\n"
               // "0" and a lead byte read as the level 0; the lead byte must not take the quote.
               "[debugprint level=\"0\x83\" data=\"after a lead byte before a quote\"]\n");
    SProgramResult result = RunGame(game);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(1): Shift_JIS として不正なバイト 0x83 が見つかりました。",
                            "main.iet(3): Shift_JIS として不正なバイト 0x83 が見つかりました。",
                            "main.iet(2): after a lead byte at a line end",
                            "main.iet(3): after a lead byte before a quote"));
}

// Every fault is followed by a jump to a missing label, which lint must
// still find.
TEST(ParserFaults, LintReportsEachFaultAndChecksTheRestOfTheScript) {
    struct SCase {
        const char* what;
        std::string systemIni;
        std::string fault;
        std::string report;  // the line lint prints for the fault, after "fault.iet"
        bool noteWarning = false;  // `note` is no attribute of `wait`: lint warns about it too
    } cases[] = {
        {"an unclosed quote", "CHARSET=UTF-8", "[wait time=\"1]\n", "(1): error: " + kUnclosedQuote},
        {"an unclosed tag", "CHARSET=UTF-8", "[wait time=1\n", "(1): error: " + kUnclosedTag},
        {"a Latin-1 byte in a UTF-8 game", "CHARSET=UTF-8", "[wait time=1 note=caf\xE9]\n",
         "(1): error: UTF-8 として不正なバイト 0xE9 が見つかりました。", true},
        {"a zero byte", "CHARSET=UTF-8", "[wait time=1]\0\n"s, "(1): error: " + kZeroByte},
        {"a Shift_JIS lead byte before a quote", "", "[wait time=1 note=\"\x83\"]\n",
         "(1): error: Shift_JIS として不正なバイト 0x83 が見つかりました。", true},
        {"a Shift_JIS lead byte before a line end", "", "\\text\x81\n",
         "(1): error: Shift_JIS として不正なバイト 0x81 が見つかりました。"},
        {"a Shift_JIS lead byte before a bracket", "", "[wait note=\x83]\n", "(1): error: " + kUnclosedTag},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTempFolder game;
        game.Write("system.ini", "[WINDOWS]\n" + c.systemIni + "\n");
        game.Write("fault.iet", c.fault + "[jump label=nowhere]\n");
        SProgramResult result = RunProgram(KORVANE_TOOL_BINARY, {"lint", game.Path()});
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        std::string expected = "fault.iet" + c.report + "\n";
        if (c.noteWarning) expected += "fault.iet(1): warning: wait: unknown attribute note\n";
        expected += "fault.iet(2): error: jump target not found: fault.iet *nowhere\n";
        expected += std::string("1 file, 2 errors, ") + (c.noteWarning ? "1 warning" : "0 warnings") + "\n";
        EXPECT_EQ(result.out, expected);
    }
}

}  // namespace
}  // namespace korvane
