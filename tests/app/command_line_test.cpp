// Tests of command-line parsing in its string and argv forms.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A leading - or / starts an option, and its value is the next token unless that token starts
// another option. /c:5678 stays one name with no value, a repeated -x keeps its last value, and an
// unterminated quote runs to the end. 'it''s' splits into two tokens, the second of which becomes
// a positional. Positional keys count up from "0".
TEST(ParseCommandLine, OptionsValuesAndPositionals) {
    struct SCase {
        const char* text;
        CommandLineMap expected;
    } cases[] = {
        {"-a -b value \"x y\"", {{"a", ""}, {"b", "value"}, {"0", "x y"}}},
        {"/s", {{"s", ""}}},
        {"/p 1234", {{"p", "1234"}}},
        {"/c:5678", {{"c:5678", ""}}},
        {"  game.pfs   'two words'  third ", {{"0", "game.pfs"}, {"1", "two words"}, {"2", "third"}}},
        {"-x 1 -x 2", {{"x", "2"}}},
        {"-q \"unterminated value", {{"q", "unterminated value"}}},
        {"-v 'it''s'", {{"v", "it"}, {"0", "s"}}},
        {"", {}},
    };
    for (const SCase& c : cases) EXPECT_EQ(ParseCommandLine(c.text), c.expected) << c.text;
}

// Each argv element is one token, so "x y" needs no quotes. -- works like -, and a name in the
// second argument (headless) takes no value, so demo becomes a positional. Quotes around a whole
// value are removed.
TEST(ParseArguments, AppliesTheRulesPerArgument) {
    struct SCase {
        std::vector<std::string> arguments;
        CommandLineMap expected;
    } cases[] = {
        {{"-a", "-b", "value", "x y"}, {{"a", ""}, {"b", "value"}, {"0", "x y"}}},
        {{"/home/me/game", "--frames", "30"}, {{"0", "/home/me/game"}, {"frames", "30"}}},
        {{"--headless", "demo"}, {{"headless", ""}, {"0", "demo"}}},
        {{"-s"}, {{"s", ""}}},
        {{"-c:12"}, {{"c:12", ""}}},
        {{"-name", "'quoted'"}, {{"name", "quoted"}}},
        {{"one", "two"}, {{"0", "one"}, {"1", "two"}}},
    };
    for (const SCase& c : cases) EXPECT_EQ(ParseArguments(c.arguments, {"headless"}), c.expected);
}

TEST(ResolveCallerPaths, FilesTheCallerNamedStartInTheCallersFolder) {
    CommandLineMap options = {{"screenshot", "shots/last.png"},
                              {"input", "../clicks.txt"},
                              {"audio-out", "/abs/out.wav"},
                              {"frames", "10"},
                              {"empty", ""},
                              {"0", "game"}};
    // Listed relative values are joined to the caller's folder, and .. is resolved. Absolute and
    // empty values stay as they are, an absent key is not added, and unlisted keys such as frames
    // are untouched.
    ResolveCallerPaths(options, {"screenshot", "input", "audio-out", "empty", "absent"}, "/home/u/work");
    EXPECT_EQ(options, (CommandLineMap{{"screenshot", "/home/u/work/shots/last.png"},
                                      {"input", "/home/u/clicks.txt"},
                                      {"audio-out", "/abs/out.wav"},
                                      {"frames", "10"},
                                      {"empty", ""},
                                      {"0", "game"}}));
}

TEST(ReadMessageLanguage, OptionWinsOverTheEnvironment) {
    struct SCase {
        CommandLineMap options;
        const char* environment;
        bool valid;
        EMessageLanguage language;
        const char* error;
    } cases[] = {
        {{}, nullptr, true, EMessageLanguage::Japanese, ""},
        {{}, "", true, EMessageLanguage::Japanese, ""},
        {{}, "en", true, EMessageLanguage::English, ""},
        {{{"messages", "en"}}, nullptr, true, EMessageLanguage::English, ""},
        {{{"messages", "ja"}}, "en", true, EMessageLanguage::Japanese, ""},
        {{{"messages", ""}}, "en", false, EMessageLanguage::Japanese, "--messages takes ja or en, not ''"},
        {{}, "de", false, EMessageLanguage::Japanese, "KORVANE_MESSAGES takes ja or en, not 'de'"},
    };
    // language starts as English, so the Japanese cases show that the function writes the default.
    // An empty --messages is an error even with a valid environment, and language is checked only
    // for the valid cases.
    for (const SCase& c : cases) {
        EMessageLanguage language = EMessageLanguage::English;
        std::string error;
        EXPECT_EQ(ReadMessageLanguage(c.options, c.environment, &language, error), c.valid);
        EXPECT_EQ(error, c.error);
        if (c.valid) {
            EXPECT_EQ(language, c.language);
        }
    }
}

}  // namespace
}  // namespace korvane
