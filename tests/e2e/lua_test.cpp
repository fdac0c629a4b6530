// End-to-end tests of the Lua host: lua blocks, calllua, the hooks, the
// three filters and pluto in a real headless run, and callnative with a
// library the test builds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

std::string GameFolder(const std::string& name) { return std::string(KORVANE_TEST_GAMES_DIR) + "/" + name; }

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LuaHost, BlocksHooksFiltersAndPlutoInOneRun) {
    SProgramResult result =
        RunProgram(KORVANE_BINARY, {GameFolder("lua_host"), "--headless", "--debug-mode", "1", "--debug-level", "2",
                                    "--frames", "40", "--input", GameFolder("lua_host") + "/input.txt"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(
        LinesOf(result.err),
        ElementsAre(
            // calllua passes every attribute, "function" included; a dotted
            // name reaches into a table; a missing one is reported.
            "Lua: greet world function=greet", "Lua: shout hey",
            "main.iet(49): [calllua function=\"nosuch\"] 指定されたfunctionが見つかりません",
            // The click wait's hooks, with onEnterFrame counting frames; the
            // Enter key's handler was swallowed by the event filter (2).
            "Lua: click wait in, frame 0", "Lua: event setonpush swallowed", "Lua: click wait out, frame 9",
            // The tag filter consumed the tag and queued another in its place.
            "main.iet(-1): rewritten SECRET", "Lua: frames 9",
            // A failing hook is reported once and cleared: no frame counted after it.
            MatchesRegex("\\[Lua\\] onEnterFrame boom: \\[string .*\\]:8: boom"), "Lua: frames 9",
            // Plain values through pluto's bytes: cycles and shared tables stay
            // one table; a function and hostile bytes fail with a Lua error.
            "Lua: pluto true true 1.5 text false b",
            "Lua: function refused: true pluto.persist: a function cannot be persisted (only nil, booleans, "
            "numbers, strings and tables)",
            "Lua: hostile bytes refused: true pluto.unpersist: a string runs past the end",
            // The log filter consumed "hidden line"; its failure is reported
            // and the line is still written.
            MatchesRegex("\\[Lua\\] LogFilter: \\[string .*\\]:41: filter fault"), "main.iet(61): the filter fails",
            "main.iet(62): end"));
}

TEST(LuaHost, LuaBlockErrorsNameTheFileAndLineAndTheLoadGoesOn) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet", "[debugprint data=first]\n[lua]\nthis is not lua\n[/lua]\n[calllua function=later]\n"
                           "[lua]\nfunction later(e) e:debug('defined later in the file') end\n[/lua]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--debug-mode", "1",
                                                        "--debug-level", "2", "--frames", "2"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre(MatchesRegex("main\\.iet\\(2\\): \\[Lua\\] \\[string .*\\]:2: .*"), "main.iet(1): first",
                            "Lua: defined later in the file"));
}

TEST(LuaHost, IncludeRunsAFileWhoseDebugLinesNameIt) {
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("lib/tools.lua", "function tool(e)\n  e:debug('tool')\nend\n");
    game.Write("main.iet", "[lua]\nfunction start(e) e:include('lib/tools.lua') e:include('missing.lua') end\n[/lua]\n"
                           "[calllua function=start]\n[calllua function=tool]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--debug-mode", "1",
                                                        "--debug-level", "2", "--frames", "2"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(4): [calllua function=\"start\"] includeで対象のファイルが見つかりません",
                            "lib/tools.lua(2): tool"));
}

// The plug-in: Echo returns a new text that Delete releases; the second
// library has no Delete, so its text is never taken.
constexpr const char* kPlugin =
    "#include <stdlib.h>\n#include <string.h>\n"
    "const char* Echo(const char* p) { char* r = malloc(strlen(p) + 6); strcpy(r, \"echo:\"); strcat(r, p); "
    "return r; }\n"
    "void Delete(const char* p) { free((void*)p); }\n";
constexpr const char* kPluginWithoutDelete = "const char* Echo(const char* p) { (void)p; return \"kept\"; }\n";

bool BuildLibrary(const std::string& source, const std::string& library) {
    SProgramResult built = RunProgram("/bin/sh", {"-c", "cc -shared -fPIC -o '" + library + "' '" + source + "'"});
    return built.exitStatus == 0;
}

TEST(LuaHost, CallNativeRunsALibraryInsideTheGameFolderOnly) {
    CTempFolder root;
    const std::string game = root.Path() + "/game";
    root.Write("game/system.ini", "[WINDOWS]\nCHARSET=UTF-8\nNO_SAVE=1\n");
    root.Write("game/plugin.c", kPlugin);
    root.Write("game/nodelete.c", kPluginWithoutDelete);
    root.Write("outside/plugin.c", kPlugin);
    ASSERT_TRUE(BuildLibrary(game + "/plugin.c", game + "/plugin.so"));
    ASSERT_TRUE(BuildLibrary(game + "/nodelete.c", game + "/nodelete.so"));
    ASSERT_TRUE(BuildLibrary(root.Path() + "/outside/plugin.c", root.Path() + "/outside/plugin.so"));
    std::filesystem::create_symlink(root.Path() + "/outside/plugin.so", game + "/link.so");
    root.Write("game/main.iet",
               "[callnative module=plugin.so method=Echo param=hello result=f.a]\n"
               "[debugprint data=$f.a]\n"
               "[callnative module=nodelete.so method=Echo param=x result=f.b]\n"
               "[debugprint data=$f.b]\n"
               "[callnative module=../outside/plugin.so method=Echo param=x result=f.c]\n"
               "[callnative module=" + root.Path() + "/outside/plugin.so method=Echo param=x result=f.c]\n"
               "[callnative module=link.so method=Echo param=x result=f.c]\n"
               "[callnative module=plugin.so method=Missing param=x result=f.c]\n"
               "[debugprint data=$f.c]\n");
    SProgramResult result = RunProgram(KORVANE_BINARY, {game, "--headless", "--debug-mode", "1", "--debug-level",
                                                        "2", "--frames", "2"});
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = LinesOf(result.err);
    ASSERT_EQ(lines.size(), 7u) << result.err;
    EXPECT_EQ(lines[0], "main.iet(2): echo:hello");
    EXPECT_EQ(lines[1], "main.iet(4): ");
    for (int refused : {2, 3, 4}) EXPECT_THAT(lines[size_t(refused)], HasSubstr("ネイティブモジュールを読み込めません"));
    EXPECT_THAT(lines[5], HasSubstr("ネイティブモジュールに指定された関数がありません: Missing"));
    EXPECT_EQ(lines[6], "main.iet(9): ");
}

}  // namespace
}  // namespace korvane
