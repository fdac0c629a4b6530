// korvane-tool eval: evaluates an expression as a tag attribute would, against given variables.
#include <cstdio>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "engine/expr/korvane_variables.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "tool_command.h"

namespace korvane {

namespace {

// Printed after the common help of the command; it repeats that arguments and output are UTF-8
// whatever engine character set is chosen.
constexpr const char* kEvalHelp =
    "Evaluates EXPR once, as the engine evaluates a \"$\" attribute, and prints the result\n"
    "text and a line feed (an empty line when the expression fails).\n"
    "  --charset sjis|utf8  the engine character set (default sjis, the engine's default);\n"
    "                       arguments and the printed result are UTF-8 either way\n"
    "  --var NAME=VALUE     sets NAME to the text VALUE, as the var tag does\n"
    "  --int NAME=N         sets NAME to the integer N (decimal, 32-bit)\n"
    "  --                   ends the options (EXPR may also begin with a single '-')\n";

// One --var or --int request as given on the command line. For integers `value` keeps the decimal
// text: ParseArguments checks it, and RunEvalCommand converts it again when filling the store.
struct SAssignment {
    std::string name;
    std::string value;
    bool isInteger = false;
};

// Charset starts as Shift_JIS so the tool matches the engine when --charset is absent. Assignments
// keep command-line order, so a later one for the same NAME is applied after an earlier one.
struct SEvalOptions {
    ECharset charset = ECharset::ShiftJis;
    std::vector<SAssignment> assignments;
    std::string expression;
};

// Accepts only text that std::from_chars consumes whole: "42" and "-7" pass, while "42x", " 42",
// "+5" and "" fail. So does "3000000000", which from_chars reports as out of range for int32_t.
bool ParseInteger(const std::string& text, int32_t& number) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto result = std::from_chars(begin, end, number);
    return result.ec == std::errc() && result.ptr == end;
}

// Reads "NAME=VALUE"; false without "=" or with an empty NAME.
bool SplitAssignment(const std::string& text, SAssignment& assignment) {
    // Splits at the first '=', so "a=b=c" gives NAME "a" and VALUE "b=c"; an empty VALUE, as in
    // "a=", is allowed.
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    assignment.name = text.substr(0, equals);
    assignment.value = text.substr(equals + 1);
    return true;
}

// Returns the empty text on success, else the problem.
std::string ParseArguments(const std::vector<std::string>& arguments, SEvalOptions& options) {
    bool haveExpression = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only arguments beginning with "--" are options, and only until a bare "--" has been
        // seen; a single-dash argument such as "-1" is taken as EXPR.
        bool isOption = !optionsEnded && argument.size() >= 2 && argument.compare(0, 2, "--") == 0;
        if (isOption && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (isOption) {
            if (argument != "--charset" && argument != "--var" && argument != "--int") {
                return "unknown option " + argument;
            }
            // Each known option takes the next argument as its value, even when that argument
            // itself begins with "--".
            if (i + 1 >= arguments.size()) return argument + " needs a value";
            const std::string& value = arguments[++i];
            if (argument == "--charset") {
                if (value == "sjis") {
                    options.charset = ECharset::ShiftJis;
                } else if (value == "utf8") {
                    options.charset = ECharset::Utf8;
                } else {
                    return "--charset must be sjis or utf8";
                }
                continue;
            }
            SAssignment assignment;
            if (!SplitAssignment(value, assignment)) return argument + " needs NAME=VALUE";
            assignment.isInteger = argument == "--int";
            // The number is parsed here only to reject bad input before the store exists; the
            // parsed value is thrown away.
            int32_t unused = 0;
            if (assignment.isInteger && !ParseInteger(assignment.value, unused)) {
                return "--int needs a 32-bit decimal integer: " + value;
            }
            options.assignments.push_back(std::move(assignment));
            continue;
        }
        if (haveExpression) return "more than one EXPR";
        options.expression = argument;
        haveExpression = true;
    }
    if (!haveExpression) return "EXPR is missing";
    // The caller tells success by an empty result, so every failure above must return non-empty
    // text.
    return std::string();
}

}  // namespace

int RunEvalCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("eval");
    if (WantsHelp(arguments)) {
        PrintHelp(command);
        std::printf("%s", kEvalHelp);
        return kToolOk;
    }
    SEvalOptions options;
    std::string problem = ParseArguments(arguments, options);
    if (!problem.empty()) return UsageError(command, problem);

    // The store captures the character set when it is made.
    CEngineCharsetScope charset(options.charset);
    // The store must be made inside the charset scope opened on the line before, since it takes
    // the character set when it is made.
    CKorvaneVariables store;
    store.AddQuoteCharacter('\'');
    for (const SAssignment& assignment : options.assignments) {
        // Names, values and EXPR arrive as UTF-8 and are converted by FromUtf8 into the character
        // set the scope selected.
        std::string name = FromUtf8(assignment.name);
        if (assignment.isInteger) {
            int32_t number = 0;
            // The text already passed ParseInteger in ParseArguments, so the result is not checked
            // again.
            ParseInteger(assignment.value, number);
            store.SetInt(name, number);
        } else {
            store.SetString(name, FromUtf8(assignment.value));
        }
    }
    std::string result = store.Compute(FromUtf8(options.expression));
    // Under Shift_JIS the result is code page 932 text and is turned back into UTF-8; under UTF-8
    // it is printed as it is.
    std::string shown = options.charset == ECharset::ShiftJis ? Cp932ToUtf8(result) : result;
    // Writing by size prints the whole result, including any zero bytes that printf with "%s"
    // would stop at.
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
    // Once the arguments are valid the exit code is success, even when the expression fails and
    // prints an empty line.
    return kToolOk;
}

}  // namespace korvane
