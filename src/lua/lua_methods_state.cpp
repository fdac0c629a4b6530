// CLua methods on the interpreter's state: getScriptStatus, setScriptStatus,
// getScriptWaitReason, getScriptStack, setScriptStack, getScriptBlock,
// restoreFontCache, setEventHandler.
#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "lua/lua_binding.h"
#include "text/font_renderer.h"

namespace korvane {

namespace {

// Accepts only 0 through 9, 13 and 14; any other number, such as 10 or -1, makes setScriptStatus
// report bad arguments and leave the state unchanged.
bool IsStateNumber(int32_t number) { return (number >= 0 && number <= 9) || number == 13 || number == 14; }

int GetScriptStatus(CLua& host, lua_State* state) {
    // Pushes the engine's state enum as a plain number, so the numbers read here are those
    // IsStateNumber checks on the way back in.
    lua_pushnumber(state, lua_Number(int32_t(host.Engine().GetState())));
    return 1;
}

// setScriptStatus(number): one of the interpreter's state numbers.
int SetScriptStatus(CLua& host, lua_State* state) {
    int32_t number = 0;
    // The number comes from Lua argument 2. A missing or non-integer argument fails the same way
    // as an out-of-range number.
    if (!ArgInt(state, 2, number) || !IsStateNumber(number)) {
        host.ReportBadArguments("setScriptStatus");
        return 0;
    }
    host.Engine().SetState(EState(number));
    return 0;
}

int GetScriptWaitReason(CLua& host, lua_State* state) {
    const CCaret& caret = host.Engine().Caret();
    lua_newtable(state);
    // Each wait flag adds its own field, so a caret with no wait flag set yields an empty table.
    // Several flags at once give several fields.
    if (caret.waitTime) SetNumberField(state, -1, "time", caret.deadline);
    if (caret.waitText) SetNumberField(state, -1, "textTween", 1);
    if (caret.waitTextDone) SetNumberField(state, -1, "textClearTween", 1);
    if (caret.waitSound) SetTextField(state, -1, "sound", caret.soundChannel);
    if (caret.waitVideo) SetTextField(state, -1, "video", caret.videoName);
    return 1;
}

void PushStackEntry(lua_State* state, const CCaret& caret) {
    // The 3 preallocated hash slots are for "file", "index" and "reservedCommands".
    lua_createtable(state, 0, 3);
    SetTextField(state, -1, "file", caret.file);
    SetNumberField(state, -1, "index", caret.index);
    lua_pushstring(state, "reservedCommands");
    // The array size is only a preallocation hint. It is capped at 1 << 20 so the cast to int
    // stays in range for a huge queue; entries past the cap are still added below.
    lua_createtable(state, int(std::min<size_t>(caret.queue.size(), 1 << 20)), 0);
    int key = 1;
    for (const CScriptBlock& command : caret.queue) {
        PushCommandTable(state, command);
        lua_rawseti(state, -2, key++);
    }
    // Stack here is entry table, key, array, so -3 is the entry and the array becomes its
    // "reservedCommands" field.
    lua_rawset(state, -3);
}

// getScriptStack(): the call stack from the oldest entry, then the position.
int GetScriptStack(CLua& host, lua_State* state) {
    CKorvane& engine = host.Engine();
    // One slot per call-stack entry plus one for the current position. With two saved entries they
    // land at keys 1 and 2, and the caret at key 3.
    lua_createtable(state, int(engine.CallStack().size() + 1), 0);
    int key = 1;
    for (const CCaret& entry : engine.CallStack()) {
        PushStackEntry(state, entry);
        lua_rawseti(state, -2, key++);
    }
    PushStackEntry(state, engine.Caret());
    lua_rawseti(state, -2, key);
    return 1;
}

// setScriptStack({file, index}): moves the current position; the call
// stack stays. The file is loaded when it is not yet.
int SetScriptStack(CLua& host, lua_State* state) {
    if (!ArgTable(state, 2)) {
        host.ReportBadArguments("setScriptStack");
        return 0;
    }
    CKorvane& engine = host.Engine();
    std::string file;
    int32_t index = 0;
    // The file is applied before the index. A failed load returns early, so the index is then
    // ignored too and the caret stays where it was.
    if (FieldText(state, 2, "file", file)) {
        // A true result from LoadScript is treated as failure here, as in GetScriptBlock.
        if (engine.LoadScript(file)) {
            host.ReportBadArguments("setScriptStack");
            return 0;
        }
        engine.MutableCaret().file = file;
    }
    if (FieldInt(state, 2, "index", index)) engine.MutableCaret().index = index;
    return 0;
}

int GetScriptBlock(CLua& host, lua_State* state) {
    std::string file;
    // Starts at -1 so a missing "index" field fails the range check below, even if the file loads.
    int32_t index = -1;
    CKorvane& engine = host.Engine();
    const SParsedScript* script = nullptr;
    // The checks short-circuit in order, so FindScript is reached only after the file loaded
    // successfully.
    if (ArgTable(state, 2) && FieldText(state, 2, "file", file) && FieldInt(state, 2, "index", index) &&
        !engine.LoadScript(file)) {
        script = engine.FindScript(file);
    }
    // Valid indices run from 0 to commands.size() - 1. A script with 5 commands accepts 0 to 4,
    // and 5 is reported as not found.
    if (!script || index < 0 || size_t(index) >= script->commands.size()) {
        host.ReportError(BuiltinEngineText("getScriptBlockの引数が不正です。指定されたブロックは見つかりません"));
        return 0;
    }
    PushCommandTable(state, script->commands[size_t(index)]);
    return 1;
}

int RestoreFontCache(CLua& host, lua_State* state) {
    std::string folder;
    // A missing text argument and a failed cache load report the same error. Nothing is returned
    // to Lua in either case.
    if (!ArgText(state, 2, folder) || CFontRenderer::LoadCache(folder)) {
        host.ReportError(BuiltinEngineText("loadFontCacheの引数が不正です"));
    }
    return 0;
}

// setEventHandler({onEnterFrame = "name", …}): keys and values that are
// no texts, and unknown keys, are ignored; "onClickWait" is onClickWaitIn.
int SetEventHandler(CLua& host, lua_State* state) {
    if (!ArgTable(state, 2)) {
        host.ReportBadArguments("setEventHandler");
        return 0;
    }
    SLuaHookNames& hooks = host.Engine().LuaHooks();
    // The keys are looked up in table order. Both "onClickWaitIn" and "onClickWait" write
    // ClickWaitIn, so when both are given the later entry, "onClickWait", wins.
    static const struct {
        const char* key;
        ELuaHook hook;
    } kKeys[] = {
        {"onEnterFrame", ELuaHook::EnterFrame}, {"onClickWaitIn", ELuaHook::ClickWaitIn},
        {"onClickWait", ELuaHook::ClickWaitIn}, {"onClickWaitOut", ELuaHook::ClickWaitOut},
        {"onSave", ELuaHook::Save},            {"onLoad", ELuaHook::Load},
        {"onDebugSkipOut", ELuaHook::DebugSkipOut},
    };
    for (const auto& key : kKeys) {
        std::string name;
        // Hooks whose key is absent or not text keep their previous name.
        if (FieldText(state, 2, key.key, name)) hooks.Of(key.hook) = std::move(name);
    }
    return 0;
}

// Each handler is wrapped by CallLuaMethod, which passes in the CLua host. The Lua-visible name is
// the first field.
const SLuaMethodEntry kMethods[] = {
    {"getScriptStatus", CallLuaMethod<GetScriptStatus>},
    {"setScriptStatus", CallLuaMethod<SetScriptStatus>},
    {"getScriptWaitReason", CallLuaMethod<GetScriptWaitReason>},
    {"getScriptStack", CallLuaMethod<GetScriptStack>},
    {"setScriptStack", CallLuaMethod<SetScriptStack>},
    {"getScriptBlock", CallLuaMethod<GetScriptBlock>},
    {"restoreFontCache", CallLuaMethod<RestoreFontCache>},
    {"setEventHandler", CallLuaMethod<SetEventHandler>},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const SLuaMethodEntry> LuaStateMethods() { return kMethods; }

}  // namespace korvane
