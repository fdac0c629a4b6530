// End-to-end: Lua values kept through a game save. The game's onSave hook
// puts pluto's bytes of its Lua table into a variable, the save carries the
// variable, and a new process loading the save gets the same table back in
// its onLoad hook: numbers, texts, booleans, nesting, cycles and shared tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("korvane: stopped after", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// The Lua part of the game: the state, the hooks that carry it through a
// save as hexadecimal text ("x" first, so it never reads as a number), and
// the report of every value.
constexpr const char* kLuaBlock = R"([lua]
function hex(s) return "x" .. (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
function unhex(h) return (h:sub(2):gsub("%x%x", function(x) return string.char(tonumber(x, 16)) end)) end
function on_save(e, t) e:tag({"var", name = "lua_state", data = hex(pluto.persist(state))}) end
function on_load(e, t)
  state = pluto.unpersist(unhex(e:var("lua_state")))
  e:debug("loaded " .. t.file)
end
function build(e)
  state = {count = 3, name = "text with spaces", ratio = 0.25, big = 2 ^ 40, flags = {true, false},
           nested = {deep = {n = -7}}, [10] = "ten"}
  state.self = state
  state.shared = {state.flags, state.flags}
  e:setEventHandler({onSave = "on_save", onLoad = "on_load"})
end
function bump(e) state.count = state.count + 1 end
function show(e)
  e:debug(string.format("count=%d name=%s ratio=%g big=%.0f flags=%s,%s deep=%d ten=%s self=%s shared=%s",
    state.count, state.name, state.ratio, state.big, tostring(state.flags[1]), tostring(state.flags[2]),
    state.nested.deep.n, state[10], tostring(state.self == state),
    tostring(state.shared[1] == state.shared[2] and state.shared[1] == state.flags)))
end
[/lua]
)";

TEST(LuaHost, LuaValuesComeBackInANewProcessThroughTheSaveFile) {
    CTempFolder game;
    auto run = [&game](const std::string& boot) {
        game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n"
                                 "BOOT=" + boot + "\n");
        return RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "10"});
    };
    // Saved after the first bump; the second bump comes after the save.
    game.Write("main.iet", std::string(kLuaBlock) +
                               "[chgmsg id=msg]\n[calllua function=build]\n[calllua function=bump]\n"
                               "[save file=slot.dat]\n[calllua function=bump]\n[calllua function=show]\n[stop]\n");
    game.Write("load.iet", "[load file=slot.dat]\n[debugprint data=\"not loaded\"]\n");
    const std::string shown =
        "Lua: count=5 name=text with spaces ratio=0.25 big=1099511627776 flags=true,false deep=-7 ten=ten "
        "self=true shared=true";

    SProgramResult saving = run("main.iet");
    ASSERT_EQ(saving.exitStatus, 0) << saving.err;
    EXPECT_THAT(LogLines(saving.err), ElementsAre(shown));
    ASSERT_TRUE(std::filesystem::exists(game.Path() + "/slot.dat")) << saving.err;

    // A new process: nothing of the first one's Lua state but the save.
    SProgramResult loading = run("load.iet");
    ASSERT_EQ(loading.exitStatus, 0) << loading.err;
    EXPECT_THAT(LogLines(loading.err), ElementsAre("Lua: loaded slot.dat", shown));

    // The variable holds the bytes, and the dump shows them.
    SProgramResult dump = RunProgram(KORVANE_TOOL_BINARY, {"save", "dump", "--charset", "utf8",
                                                           game.Path() + "/slot.dat"});
    EXPECT_EQ(dump.exitStatus, 0) << dump.err;
    EXPECT_THAT(dump.out, testing::HasSubstr("\"lua_state\":\"x"));
}

}  // namespace
}  // namespace korvane
