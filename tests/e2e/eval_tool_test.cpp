// End-to-end tests of korvane-tool eval: expressions against variables given on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

std::string ToolPath() { return KORVANE_TOOL_BINARY; }

// Every case gets the same variables; an empty output line stands for an expression that failed to
// evaluate, as with "1/0", "2 3" and "-x".
TEST(KorvaneToolEval, PrintsTheResultOfEachExpression) {
    const std::vector<std::string> variables = {"--int", "f.i=3",       "--int", "f.item3.hp=42",
                                                "--var", "f.text=01",   "--var", "f.name=日本",
                                                "--int", "f.min=-2147483648"};
    // options go between the variables and the expression, so --charset and -- are placed after
    // the --var and --int pairs.
    const struct {
        std::vector<std::string> options;
        const char* expression;
        const char* output;
    } cases[] = {
        {{}, "1+2*3", "7\n"},
        {{}, "(1+2)*3", "9\n"},
        {{}, "7/-2", "-3\n"},
        {{}, "1/0", "\n"},
        {{}, "2 3", "\n"},
        {{}, "'0x10'+1", "17\n"},
        {{}, "-x", "\n"},
        {{}, "f.item(f.i).hp", "42\n"},
        {{}, "f.text == 1", "0\n"},
        {{}, "f.text + 1", "2\n"},
        {{}, "f.min / -1", "-2147483648\n"},
        {{}, "f.name + '語'", "日本語\n"},
        {{"--charset", "utf8"}, "f.name + '語'", "日本語\n"},
        {{}, "f.unknown", "0\n"},
        {{}, "", "\n"},
        {{"--"}, "-5+1", "-4\n"},
        {{}, "-5+1", "-4\n"},
    };
    // Arguments are built as eval, the variables, the case's options, then the expression; a
    // failing expression still gives status 0.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"eval"};
        arguments.insert(arguments.end(), variables.begin(), variables.end());
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(c.expression);
        // "7/-2" gives -3, so division truncates toward zero; "'0x10'+1" gives 17, so a quoted hex
        // string converts to 16 for arithmetic.
        SProgramResult result = RunProgram(ToolPath(), arguments);
        EXPECT_EQ(result.exitStatus, 0) << c.expression << result.err;
        // "f.text == 1" gives 0 while "f.text + 1" gives 2, so "01" compares unequal to 1 but
        // converts to 1 for addition. f.min / -1 stays at the int minimum, and an unset f.unknown
        // reads as 0.
        EXPECT_EQ(result.out, c.output) << c.expression;
    }
}

TEST(KorvaneToolEval, TheCharacterSetDecidesWhatTheEngineSees) {
    // "表" is 0x95 0x5C in Shift_JIS: its trail byte must not escape the quote.
    SProgramResult sjis = RunProgram(ToolPath(), {"eval", "--charset", "sjis", "'表'+'x'"});
    EXPECT_EQ(sjis.out, "表x\n");
    SProgramResult utf8 = RunProgram(ToolPath(), {"eval", "--charset", "utf8", "'表'+'x'"});
    EXPECT_EQ(utf8.out, "表x\n");
    // A character code page 932 lacks becomes "?" only under Shift_JIS.
    SProgramResult sjisHangul = RunProgram(ToolPath(), {"eval", "'한'"});
    EXPECT_EQ(sjisHangul.out, "?\n");
    SProgramResult utf8Hangul = RunProgram(ToolPath(), {"eval", "--charset", "utf8", "'한'"});
    EXPECT_EQ(utf8Hangul.out, "한\n");
    // Names are converted too: the variable set as UTF-8 is found by its Shift_JIS name.
    SProgramResult name = RunProgram(ToolPath(), {"eval", "--var", "f.名前=あい", "f.名前 == 'あい'"});
    EXPECT_EQ(name.out, "1\n");
}

// Each case is malformed in a different way: no expression, two expressions, an unknown or missing
// charset, a --var without a name or "=", a non-number or a value above the 32-bit int range for
// --int, and an unknown option. Each must exit 2 and print the eval usage.
TEST(KorvaneToolEval, RejectsBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"eval"},
        {"eval", "1", "2"},
        {"eval", "--charset", "latin1", "1"},
        {"eval", "--charset"},
        {"eval", "--var", "novalue", "1"},
        {"eval", "--var", "=1", "1"},
        {"eval", "--int", "f.x=abc", "1"},
        {"eval", "--int", "f.x=2147483648", "1"},
        {"eval", "--bogus", "1"},
    };
    for (const auto& arguments : cases) {
        SProgramResult result = RunProgram(ToolPath(), arguments);
        EXPECT_EQ(result.exitStatus, 2) << arguments.back();
        EXPECT_NE(result.err.find("usage: korvane-tool eval"), std::string::npos) << result.err;
    }
    // --help is not an error: it prints usage to stdout and exits 0, naming the charsets and the
    // default.
    SProgramResult help = RunProgram(ToolPath(), {"eval", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("--charset sjis|utf8"), std::string::npos);
    EXPECT_NE(help.out.find("default sjis"), std::string::npos);
}

}  // namespace
}  // namespace korvane
