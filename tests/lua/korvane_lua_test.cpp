// CLua on an engine without a window: calls by name, the filters, the
// methods' argument checks and the tags they build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/korvane.h"
#include "fs/charset.h"
#include "lua/korvane_lua.h"

namespace korvane {
namespace {

// An engine in debug mode 1, level 2, whose log lines the test collects,
// with a Lua host attached.
class CLuaFixture : public testing::Test {
protected:
    // The log output is hooked before anything can log. The engine takes ownership of the host,
    // and the raw pointer stays valid for as long as the engine lives.
    CLuaFixture() : engine(Config()) {
        engine.SetLogOutput([this](const std::string& line) { lines.push_back(line); });
        engine.SetDebug(1, 2);
        auto host = std::make_unique<CLua>(engine);
        lua = host.get();
        engine.SetLuaHost(std::move(host));
    }
    // These values match the later SetDebug(1, 2) call.
    static SEngineConfig Config() {
        SEngineConfig config;
        config.debugMode = 1;
        config.debugLevel = 2;
        return config;
    }
    // RunChunk returns true on failure and fills the error, which is printed if the assertion
    // fails.
    void Run(const std::string& code) {
        std::string error;
        ASSERT_FALSE(lua->RunChunk(code, "test", error)) << error;
    }
    // Declared before the engine, so the scope is entered before the engine is built and left
    // after it is destroyed.
    CEngineCharsetScope charset{ECharset::Utf8};  // messages compare as UTF-8
    CKorvane engine;
    CLua* lua = nullptr;
    std::vector<std::string> lines;
};

TEST_F(CLuaFixture, CallsDottedNamesWithTheObjectAndTheAttributes) {
    // The function receives the engine object, whose tostring is "Engine Object", and a table of
    // the command's attributes. The debug method writes its line with the "Lua: " prefix.
    Run("a = {b = {c = function(e, t) e:debug(tostring(e) .. ' ' .. t.x) end}}");
    CScriptBlock command("calllua", 1);
    command.SetAttribute("x", "42");
    std::string error;
    EXPECT_FALSE(lua->CallFunction("a.b.c", &command, error)) << error;
    EXPECT_EQ(lines, std::vector<std::string>{"Lua: Engine Object 42"});
}

TEST_F(CLuaFixture, AMissingPartOrANonFunctionFails) {
    Run("a = {b = 1}; s = 'text'");
    // The names cover a missing global, a missing field, a number, an index into a number, an
    // index into a string, an empty name and a trailing dot. All of them give the same fixed
    // message.
    for (const char* name : {"nothing", "a.c", "a.b", "a.b.c", "s.x", "", "a."}) {
        std::string error;
        EXPECT_TRUE(lua->CallFunction(name, nullptr, error)) << name;
        EXPECT_EQ(error, "指定されたfunctionが見つかりません") << name;
        EXPECT_EQ(lua->LastError(), error);
    }
}

TEST_F(CLuaFixture, ALuaErrorFailsTheCallWithItsMessage) {
    // Level 0 keeps Lua from adding a position prefix, so the message is exactly "broken".
    Run("function f() error('broken', 0) end");
    std::string error;
    EXPECT_TRUE(lua->CallFunction("f", nullptr, error));
    EXPECT_EQ(error, "broken");
    EXPECT_EQ(lua->LastError(), "broken");
}

// Every rejected call writes exactly one "[lua] <method>" line, while CallFunction itself still
// reports success. Among the cases, a tag table without a name at key 1 is rejected, and
// setTagFilter rejects a plain function.
TEST_F(CLuaFixture, WrongArgumentTypesAreReportedAndGiveNil) {
    struct SCase {
        const char* call;
        const char* method;
    };
    const SCase cases[] = {
        {"e:isPush('x')", "isPush"},           {"e:include(1)", "include"},
        {"e:debug(true)", "debug"},           {"e:tag(5)", "tag"},
        {"e:tag({data = 'x'})", "tag"},       {"e:enqueueTag(nil)", "enqueueTag"},
        {"e:setTagFilter(print)", "setTagFilter"}, {"e:setEventFilter({})", "setEventFilter"},
        {"e:setLogFilter('f')", "setLogFilter"}, {"e:setScriptStack(1)", "setScriptStack"},
        {"e:overrideKey({key = 320})", "overrideKey"}, {"e:setScriptStatus(12)", "setScriptStatus"},
    };
    for (const SCase& item : cases) {
        lines.clear();
        Run(std::string("function probe(e) result = ") + item.call + " end");
        std::string error;
        ASSERT_FALSE(lua->CallFunction("probe", nullptr, error)) << item.call << ": " << error;
        ASSERT_EQ(lines.size(), 1u) << item.call;
        EXPECT_EQ(lines[0], std::string("[lua] ") + item.method + "の引数が不正です") << item.call;
    }
}

// The tag name is taken from key 1. Of the remaining keys only the string keys become attributes,
// so the numeric key 2 and the boolean key are dropped, leaving name, data and neg. Numbers are
// floored: 2.7 gives 2 and -1.5 gives -2. Tags built in Lua carry line -1.
TEST_F(CLuaFixture, TagsFromTablesTakeTheNameFromKeyOneAndFloorNumbers) {
    Run("function f(e) e:enqueueTag({'var', name = 'f.x', data = 2.7, [2] = 'ignored', neg = -1.5, [true] = 1}) "
        "e:enqueueTag('exit') end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error)) << error;
    const auto& queue = engine.Caret().queue;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].GetName(), "var");
    EXPECT_EQ(queue[0].GetLine(), -1);
    EXPECT_EQ(queue[0].Attributes().size(), 3u);
    EXPECT_EQ(*queue[0].FindAttribute("data"), "2");
    EXPECT_EQ(*queue[0].FindAttribute("neg"), "-2");
    EXPECT_EQ(queue[1].GetName(), "exit");
}

TEST_F(CLuaFixture, TheTagFilterSuppressesOnNonZeroOnly) {
    // Filters are looked up by tag name. The print filter returns 1 only when data is 'no'.
    Run("function f(e) e:setTagFilter({print = function(e, t) return t.data == 'no' and 1 or 0 end}) end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error));
    for (const auto& [data, expected] : std::vector<std::pair<std::string, int>>{{"no", 1}, {"yes", 0}}) {
        CScriptBlock command("print", 3);
        command.SetAttribute("data", data);
        int answer = -1;
        EXPECT_FALSE(lua->FilterTag(command, answer, error));
        EXPECT_EQ(answer, expected) << data;
    }
    // A tag with no entry in the filter table gives an answer of 0.
    CScriptBlock other("rt", 1);
    int answer = -1;
    EXPECT_FALSE(lua->FilterTag(other, answer, error));
    EXPECT_EQ(answer, 0);
}

TEST_F(CLuaFixture, ASecondSetEventFilterWithATableKeepsTheFirst) {
    // The first call installs a function. The second call passes a table, which is rejected with
    // one log line, and the earlier filter stays in place and answers 2.
    Run("function f(e) e:setEventFilter(function(e, name, t) return 2 end) e:setEventFilter({}) end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error));
    EXPECT_EQ(lines, std::vector<std::string>{"[lua] setEventFilterの引数が不正です"});
    CScriptBlock handler("setonpush", 0);
    handler.SetAttribute("label", "x");
    int answer = 0;
    EXPECT_FALSE(lua->FilterEvent(handler, answer, error));
    EXPECT_EQ(answer, 2);
}

TEST_F(CLuaFixture, ALogFilterThatSilencesEverythingSilencesErrorsToo) {
    Run("function f(e) e:setLogFilter(function(e, line) return 1 end) end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error));
    // Because the filter returns 1 for every line, even the output of ReportError is suppressed.
    engine.Log(1, "an error");
    engine.ReportError(1, CScriptBlock("x", 1), "bad");
    EXPECT_TRUE(lines.empty());
}

TEST_F(CLuaFixture, AFailingLogFilterIsReportedOnceAndTheLineWritten) {
    Run("function f(e) e:setLogFilter(function(e, line) error('no', 0) end) end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error));
    engine.Log(1, "the line");
    // The filter's failure is written first, then the original line goes out unfiltered.
    EXPECT_EQ(lines, (std::vector<std::string>{"[Lua] LogFilter: no", "the line"}));
}

// The table maps hook names to function names. onClickWait is stored in clickWaitIn, and onLoad is
// left empty because its value is not a string.
TEST_F(CLuaFixture, HooksGetTheFileTableAndAFailingHookIsCleared) {
    Run("function saved(e, t) e:debug('saved ' .. t.file) end function bad(e) error('x', 0) end "
        "function set(e) e:setEventHandler({onSave = 'saved', onEnterFrame = 'bad', onClickWait = 'saved', "
        "[1] = 'ignored', onUnknown = 'saved', onLoad = 5}) end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("set", nullptr, error));
    EXPECT_EQ(engine.LuaHooks().clickWaitIn, "saved");
    EXPECT_EQ(engine.LuaHooks().load, "");
    // CallLuaHook returns true on failure. The Save hook receives the file name as t.file.
    EXPECT_FALSE(engine.CallLuaHook(ELuaHook::Save, "save1.dat"));
    EXPECT_TRUE(engine.CallLuaHook(ELuaHook::EnterFrame));
    EXPECT_EQ(engine.LuaHooks().enterFrame, "");
    // The failed hook was cleared, so the second call runs nothing and succeeds.
    EXPECT_FALSE(engine.CallLuaHook(ELuaHook::EnterFrame));
    EXPECT_EQ(lines, (std::vector<std::string>{"Lua: saved save1.dat", "[Lua] onEnterFrame bad: x"}));
}

TEST_F(CLuaFixture, ValuesComeBackFromTheEngine) {
    // The results are gathered into a global and asserted in a separate chunk. The checks are that
    // var evaluates '2*21' to '42', random lies in 0..65535, and the socket table is loaded.
    Run("function f(e) local r = e:random() result = (e:var('2*21') == '42') and r >= 0 and r <= 65535 "
        "and e:getScriptStatus() == 0 and type(e:getScriptStack()[1].index) == 'number' "
        "and next(e:getScriptWaitReason()) == nil and type(socket) == 'table' end");
    std::string error;
    ASSERT_FALSE(lua->CallFunction("f", nullptr, error)) << error;
    ASSERT_FALSE(lua->RunChunk("assert(result == true)", "check", error)) << error;
}

TEST_F(CLuaFixture, DirectTextSetsTheLastErrorOnFailure) {
    // RunText follows the same convention, returning true on failure, and also sets LastError.
    EXPECT_FALSE(lua->RunText("x = 1"));
    EXPECT_TRUE(lua->RunText("error('direct', 0)"));
    EXPECT_EQ(lua->LastError(), "direct");
}

TEST_F(CLuaFixture, LuaSocketTalksOverLoopback) {
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back. All
    // the calls block inside one chunk.
    Run("local server = assert(socket.bind('127.0.0.1', 0)) "
        "local _, port = server:getsockname() "
        "local client = assert(socket.connect('127.0.0.1', port)) "
        "local peer = assert(server:accept()) "
        "client:send('ping\\n') "
        "received = peer:receive('*l') "
        "client:close() peer:close() server:close()");
    std::string error;
    ASSERT_FALSE(lua->RunChunk("assert(received == 'ping')", "check", error)) << error;
}

}  // namespace
}  // namespace korvane
