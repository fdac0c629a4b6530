// End-to-end tests of korvane-tool lint: parser warnings, unknown tags and attributes, missing files,
// labels and handler targets of a whole game, the summary line and the JSON form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

std::string ToolPath() { return KORVANE_TOOL_BINARY; }

SProgramResult Tool(const std::vector<std::string>& arguments) { return RunProgram(ToolPath(), arguments); }

// A Shift_JIS game (no system.ini) with one of each problem, and targets
// that are fine or cannot be checked.
void WriteFaultyGame(const CTempFolder& folder, const std::string& below) {
    folder.Write(below + "main.iet",
                 "*start\n"
                 "[jump label=nowhere]\n"
                 "[call file=sub label=entry]\n"
                 "[call file=missing label=x]\n"
                 "[jump label=$f.where]\n"
                 "[jump file=$f.file label=nothing]\n"
                 "[elseif exp=\"1\"]\n"
                 "[if exp=\"1\"]\n"
                 "[jump file=sub.iet label=start]\n"
                 "[call file=\"scene/a\" label=$f.any]\n"
                 "[jump file=scene/a.iet]\n"
                 "[exit]\n");
    folder.Write(below + "sub.iet", "*entry\n[return]\n");
    folder.Write(below + "scene/a.iet", "[/if]\n[jump label=entry]\n");
}

// What lint prints for WriteFaultyGame: files in name order, lines in line
// order (the unclosed `if` is found at the end of the file but sorts by its
// line; the parser's finding comes before the command's), the engine's
// warnings as UTF-8, the summary last.
const std::string kFaultyGameReport =
    "main.iet(2): error: jump target not found: main.iet *nowhere\n"
    "main.iet(4): error: call target file not found: missing\n"
    "main.iet(7): error: elseif に対応する if が見つかりません。\n"
    "main.iet(8): error: if に対応する /if が見つかりません。\n"
    "main.iet(8): warning: if: unknown attribute exp\n"
    "main.iet(9): error: jump target not found: sub.iet *start\n"
    "scene\\a.iet(1): error: /if に対応する if が見つかりません。\n"
    "scene\\a.iet(2): error: jump target not found: scene\\a.iet *entry\n"
    "3 files, 7 errors, 1 warning\n";

TEST(KorvaneToolLint, CleanGameIsSilent) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.Write("main.iet", "*start\n[call file=Chapter/One label=begin]\n[jump label=start]\n");
    game.Write("chapter/one.IET", "*begin\n[if estimate=\"1\"]\n[else]\n[/if]\n[return]\n");
    game.Write("notes.txt", "[if]\n");  // not a scenario
    SProgramResult result = Tool({"lint", game.Path()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "2 files, 0 errors, 0 warnings\n");
}

TEST(KorvaneToolLint, ReportsWarningsAndMissingTargets) {
    CTempFolder game;
    WriteFaultyGame(game, "");
    SProgramResult result = Tool({"lint", game.Path()});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out, kFaultyGameReport);
}

TEST(KorvaneToolLint, BundledDemoIsClean) {
    SProgramResult result = Tool({"lint", std::string(KORVANE_TEST_GAMES_DIR) + "/../../demo"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "4 files, 0 errors, 0 warnings\n");
}

TEST(KorvaneToolLint, ChecksThePackedGameAndLetsPlainFilesWin) {
    CTempFolder folder;
    WriteFaultyGame(folder, "src/");
    const std::string game = folder.Path() + "/game";
    SProgramResult create = Tool({"pack", "create", game + "/root.pfs", folder.Path() + "/src"});
    ASSERT_EQ(create.exitStatus, 0) << create.err;

    SProgramResult byFolder = Tool({"lint", game});
    EXPECT_EQ(byFolder.exitStatus, 1) << byFolder.err;
    EXPECT_EQ(byFolder.out, kFaultyGameReport);
    SProgramResult byArchive = Tool({"lint", game + "/root.pfs"});
    EXPECT_EQ(byArchive.exitStatus, 1) << byArchive.err;
    EXPECT_EQ(byArchive.out, kFaultyGameReport);

    // Plain files replace the packed ones they share a name with; the
    // packed sub.iet still answers the call.
    folder.Write("game/main.iet", "[call file=sub label=entry]\n[exit]\n");
    folder.Write("game/scene/a.iet", "[return]\n");
    SProgramResult overridden = Tool({"lint", game});
    EXPECT_EQ(overridden.exitStatus, 0) << overridden.err;
    EXPECT_EQ(overridden.out, "3 files, 0 errors, 0 warnings\n");
}

// The fixture game holds one of each mistake lint knows, and some things
// that look like mistakes and are not (a macro, a line tag of tag.ini whose
// tag is unknown, an image named without extension, an expression).
const std::string kMistakesDir = std::string(KORVANE_TEST_GAMES_DIR) + "/lint_mistakes";
const std::vector<std::string> kMistakes = {
    "main.iet(3): error: unknown tag or undefined macro: nosuch",
    "main.iet(5): error: lyc: image not found: file=image/missing",
    "main.iet(6): error: trans: image not found: rule=rules/wipe",
    "main.iet(7): error: setonclick target not found: main.iet *clicked",
    "main.iet(9): error: lytween target not found: main.iet *gone",
    "main.iet(10): warning: lyc: unknown attribute colour",
    "main.iet(11): warning: wait: word without a value: 100",
    "main.iet(12): warning: スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。",
    "main.iet(13): error: unknown tag or undefined macro: bg",
    "main.iet(14): error: unknown tag or undefined macro: Hi",
    "main.iet(15): error: splay: sound not found: file=bgm/theme",
    "main.iet(16): error: link target not found: main.iet *nowhere",
    "main.iet(17): error: rclick: script not found: file=menu",
};

TEST(KorvaneToolLint, FindsEachMistakeOfTheFixture) {
    SProgramResult result = Tool({"lint", kMistakesDir});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    std::string expected;
    for (const std::string& line : kMistakes) expected += line + "\n";
    expected += "2 files, 10 errors, 3 warnings\n";
    EXPECT_EQ(result.out, expected);
}

TEST(KorvaneToolLint, WarningsAloneDoNotFail) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.Write("main.iet", "[wait tme=10]\nHello there\n[exit]\n");
    SProgramResult result = Tool({"lint", game.Path()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "main.iet(1): warning: wait: unknown attribute tme\n"
              "main.iet(2): warning: スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
              "無視されます。\n"
              "1 file, 0 errors, 2 warnings\n");
}

TEST(KorvaneToolLint, PrintsJsonWithTheSummaryOnStderr) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.Write("scene/main.iet", "[nosuch]\n[wait 100]\n");
    SProgramResult result = Tool({"lint", "--json", game.Path()});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    // The folder separator is a backslash, escaped in JSON.
    EXPECT_EQ(result.out,
              "{\"findings\": [\n"
              "  {\"file\": \"scene\\\\main.iet\", \"line\": 1, \"severity\": \"error\", "
              "\"message\": \"unknown tag or undefined macro: nosuch\"},\n"
              "  {\"file\": \"scene\\\\main.iet\", \"line\": 2, \"severity\": \"warning\", "
              "\"message\": \"wait: word without a value: 100\"}\n"
              "], \"files\": 1, \"errors\": 1, \"warnings\": 1}\n");
    EXPECT_EQ(result.err, "1 file, 1 error, 1 warning\n");

    CTempFolder clean;
    clean.Write("main.iet", "[exit]\n");
    SProgramResult empty = Tool({"lint", "--json", clean.Path()});
    EXPECT_EQ(empty.exitStatus, 0) << empty.err;
    EXPECT_EQ(empty.out, "{\"findings\": [], \"files\": 1, \"errors\": 0, \"warnings\": 0}\n");
}

TEST(KorvaneToolLint, EnglishParserMessages) {
    CTempFolder game;
    game.Write("main.iet", "[/loop]\n");
    SProgramResult result = Tool({"lint", "--messages", "en", game.Path()});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out, "main.iet(1): error: /loop without a matching loop.\n1 file, 1 error, 0 warnings\n");
}

TEST(KorvaneToolLint, RejectsBadArguments) {
    struct SCase {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"lint", "--help"}, 0},
        {{"lint", "a", "b"}, 2},
        {{"lint", "--bogus"}, 2},
        {{"lint", ""}, 2},
        {{"lint", "/nonexistent/game"}, 1},
        {{"lint", "--messages"}, 2},
        {{"lint", "--messages", "fr"}, 2},
        {{"lint", "--json", "--bogus"}, 2},
    };
    for (const SCase& c : cases) {
        SProgramResult result = Tool(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
        if (c.status != 1) {
            const std::string& usageStream = c.status == 2 ? result.err : result.out;
            EXPECT_NE(usageStream.find("usage: korvane-tool lint"), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace korvane
