// CKorvaneParser: if/elseif/else//if and loop//loop compiled into jumps; lua blocks.
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

// Each message is expected after a "(line): " prefix giving the line of the tag concerned.
const std::string kElseIfWithoutIf = "elseif に対応する if が見つかりません。";
const std::string kElseIfAfterElse = "else の次に elseif がきています。";
const std::string kElseWithoutIf = "else に対応する if が見つかりません。";
const std::string kElseAfterElse = "else の次に else がきています。";
const std::string kEndIfWithoutIf = "/if に対応する if が見つかりません。";
const std::string kEndLoopWithoutLoop = "/loop に対応する loop が見つかりません。";
const std::string kIfNeverClosed = "if に対応する /if が見つかりません。";
const std::string kLoopNeverClosed = "loop に対応する /loop が見つかりません。";

struct SFlowCase {
    const char* what;
    std::string input;
    CLines expected;
    CLines warnings;
};

// Parses each input as UTF-8 without tag definitions, then compares both the commands and the
// warnings.
void RunCases(const std::vector<SFlowCase>& cases) {
    for (const SFlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseUtf8(c.input);
        EXPECT_EQ(Describe(script), c.expected);
        EXPECT_EQ(script.warnings, c.warnings);
    }
}

TEST(CKorvaneParser, ConditionalsCompileToJumps) {
    RunCases({
        // The if skips to the elseif, the elseif to the else body; both
        // branches jump past the block.
        {"if, elseif, else",
         "[if exp=a][b1][elseif exp=b][b2][else][b3][/if][after]",
         {"if:1 exp=a \vindex=3", "b1:1", "\vgoto:0 \vindex=7", "elseif:1 exp=b \vindex=6", "b2:1",
          "\vgoto:0 \vindex=7", "b3:1", "after:1"},
         {}},
        {"two elseifs without else",
         "[if][a][elseif][b][elseif][c][/if]",
         {"if:1 \vindex=3", "a:1", "\vgoto:0 \vindex=8", "elseif:1 \vindex=6", "b:1", "\vgoto:0 \vindex=8",
          "elseif:1 \vindex=8", "c:1"},
         {}},
        {"if alone", "[if]\n[a]\n[/if]\n[b]", {"if:1 \vindex=2", "a:2", "b:4"}, {}},
        {"an empty if", "[if][/if]", {"if:1 \vindex=1"}, {}},
        {"nested ifs",
         "[if][if][a][else][b][/if][/if][c]",
         {"if:1 \vindex=5", "if:1 \vindex=4", "a:1", "\vgoto:0 \vindex=5", "b:1", "c:1"},
         {}},
    });
}

TEST(CKorvaneParser, LoopsCompileToABackwardJump) {
    // The loop's \vindex points past the backward \vgoto, which targets the loop command itself:
    // index 0 in the first case, and 1 after [p] in the second.
    RunCases({
        {"loop with a body",
         "[loop times=3]\n[a]\n[/loop]\n[b]",
         {"loop:1 times=3 \vindex=3", "a:2", "\vgoto:0 \vindex=0", "b:4"},
         {}},
        {"an if inside a loop",
         "[p][loop][if][a][/if][/loop]",
         {"p:1", "loop:1 \vindex=5", "if:1 \vindex=4", "a:1", "\vgoto:0 \vindex=1"},
         {}},
    });
}

TEST(CKorvaneParser, UnmatchedControlTagsWarnAndAddNothing) {
    // In the second case the stray elseif and else add nothing, so the if's false target 2 and the
    // jump before the else both land on the end.
    RunCases({
        {"closers without openers",
         "[elseif]\n[else]\n[/if]\n[/loop]\n[p]",
         {"p:5"},
         {"(1): " + kElseIfWithoutIf, "(2): " + kElseWithoutIf, "(3): " + kEndIfWithoutIf,
          "(4): " + kEndLoopWithoutLoop}},
        {"elseif and else after else",
         "[if]\n[else]\n[elseif]\n[else]\n[/if]",
         {"if:1 \vindex=2", "\vgoto:0 \vindex=2"},
         {"(3): " + kElseIfAfterElse, "(4): " + kElseAfterElse}},
    });
}

// A false condition of a block never closed jumps to the end of the file
// rather than to index 0.
TEST(CKorvaneParser, BlocksLeftOpenJumpToTheEndAndWarn) {
    // With no /if, a false target is the command count, for example 2 for the two commands in the
    // first case. Each warning names the line of the block's opener.
    RunCases({
        {"an open if", "[if exp=1]\n[a]\n", {"if:1 exp=1 \vindex=2", "a:2"}, {"(1): " + kIfNeverClosed}},
        {"an open if with a pending elseif",
         "[if]\n[a]\n[elseif]\n[b]\n",
         {"if:1 \vindex=3", "a:2", "\vgoto:0 \vindex=5", "elseif:3 \vindex=5", "b:4"},
         {"(1): " + kIfNeverClosed}},
        {"an open if after else",
         "[if]\n[a]\n[else]\n[b]\n",
         {"if:1 \vindex=3", "a:2", "\vgoto:0 \vindex=4", "b:4"},
         {"(1): " + kIfNeverClosed}},
        {"an open loop and an open if, reported in source order",
         "[loop]\n[if]\n[a]\n",
         {"loop:1 \vindex=3", "if:2 \vindex=3", "a:3"},
         {"(1): " + kLoopNeverClosed, "(2): " + kIfNeverClosed}},
    });
}

TEST(CKorvaneParser, LuaBlocksKeepTheirRawText) {
    RunCases({
        {"comments and brackets are kept; lines go on being counted",
         "[lua]\nfunction f() -- [x] ; y\n  return 1 // c\nend\n[/lua]\n[p]\n",
         {"lua:1 script=\nfunction f() -- [x] ; y\n  return 1 // c\nend\n", "p:6"},
         {}},
        {"an unterminated block swallows the rest and gets no script",
         "[p]\n[lua a=1]\nx=1\n[q]\n",
         {"p:1", "lua:2 a=1"},
         {}},
        {"a lua line tag", "lua\nprint(1)\n[/lua]\n[p]", {"lua:1 script=print(1)\n", "p:4"}, {}},
    });
}

TEST(CKorvaneParser, LuaBlockEndIsFoundByWholeCharacters) {
    // ゼ is 83 5B: its trail byte followed by "/lua]" must not end the block.
    std::string body = "x=\"\x83\x5B/lua]\"";
    // The input is parsed as Shift_JIS, so 5B is read together with 83 as one character and only
    // the real [/lua] closes the block.
    SParsedScript script = ParseWith("[lua]" + body + "[/lua][p]", ECharset::ShiftJis);
    EXPECT_EQ(Describe(script), (CLines{"lua:1 script=" + body, "p:1"}));
}

}  // namespace
}  // namespace korvane
