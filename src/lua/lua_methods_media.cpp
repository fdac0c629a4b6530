// CLua methods on images, input, touch and the desktop: bindSurface,
// bindSurfaceAsync, unbindSurface, clearSurfaceLoadQueue, isLoadingSurface,
// isPush, isDown, isDownEdge, isUpEdge, isDecide, getMousePoint,
// getTouchCount, getTouchPoint, setUseMultiTouch, setUseTouchHold,
// setFlickSensitivity, overrideKey, callShellExecute, writeClipboard.
#include <sstream>

#include "engine/korvane.h"
#include "fs/encoding.h"
#include "gfx/surface_manager.h"
#include "input/korvane_input.h"
#include "input/multi_touch_base.h"
#include "lua/lua_binding.h"
#include "platform/clipboard.h"
#include "platform/process_launcher.h"

namespace korvane {

namespace {

// One image name for the surface manager; false (reported) otherwise.
bool SurfaceArgument(CLua& host, lua_State* state, const char* method, std::string& name) {
    // On a non-text argument the error is reported and the method returns no value; no Lua error
    // is raised.
    if (ArgText(state, 2, name)) return true;
    host.ReportBadArguments(method);
    return false;
}

int BindSurface(CLua& host, lua_State* state) {
    std::string name;
    // Without a surface manager the call does nothing and reports nothing.
    if (SurfaceArgument(host, state, "bindSurface", name) && host.Engine().Surfaces()) {
        host.Engine().Surfaces()->Bind(name, false);
    }
    return 0;
}

int BindSurfaceAsync(CLua& host, lua_State* state) {
    std::string name;
    if (SurfaceArgument(host, state, "bindSurfaceAsync", name) && host.Engine().Surfaces()) {
        // This differs from bindSurface only in passing true as Bind's second argument.
        host.Engine().Surfaces()->Bind(name, true);
    }
    return 0;
}

int UnbindSurface(CLua& host, lua_State* state) {
    std::string name;
    if (SurfaceArgument(host, state, "unbindSurface", name) && host.Engine().Surfaces()) {
        host.Engine().Surfaces()->Unbind(name);
    }
    return 0;
}

int ClearSurfaceLoadQueue(CLua& host, lua_State*) {
    if (host.Engine().Surfaces()) host.Engine().Surfaces()->ClearLoadQueue();
    return 0;
}

// A name asks whether that image is queued, and no argument or nil asks whether anything is
// loading. Any other value is reported and returns nothing, which Lua sees as nil.
int IsLoadingSurface(CLua& host, lua_State* state) {
    CSurfaceManager* surfaces = host.Engine().Surfaces();
    std::string name;
    bool loading = false;
    if (ArgText(state, 2, name)) {
        loading = surfaces && surfaces->IsQueued(name);
    } else if (lua_isnoneornil(state, 2)) {
        loading = surfaces && surfaces->IsLoading();
    } else {
        host.ReportBadArguments("isLoadingSurface");
        return 0;
    }
    lua_pushboolean(state, loading);
    return 1;
}

// The five key queries share one shape: a key number, a boolean answer.
template <bool (CKorvaneInput::*Query)(int)>
int KeyQuery(CLua& host, lua_State* state, const char* method) {
    // The query is a member pointer fixed at compile time, so each key method is one instantiation
    // of this body. The key is truncated and clamped by ArgInt, and with no input object the
    // answer is false.
    int32_t key = 0;
    if (!ArgInt(state, 2, key)) {
        host.ReportBadArguments(method);
        return 0;
    }
    CKorvaneInput* input = host.Engine().Input();
    lua_pushboolean(state, input && (input->*Query)(key));
    return 1;
}

int IsPush(CLua& host, lua_State* state) { return KeyQuery<&CKorvaneInput::IsPush>(host, state, "isPush"); }
int IsDown(CLua& host, lua_State* state) { return KeyQuery<&CKorvaneInput::IsDown>(host, state, "isDown"); }
int IsDownEdge(CLua& host, lua_State* state) {
    return KeyQuery<&CKorvaneInput::IsDownEdge>(host, state, "isDownEdge");
}
int IsUpEdge(CLua& host, lua_State* state) { return KeyQuery<&CKorvaneInput::IsUpEdge>(host, state, "isUpEdge"); }
int IsDecide(CLua& host, lua_State* state) { return KeyQuery<&CKorvaneInput::IsDecide>(host, state, "isDecide"); }

// Returns {x, y}; with no input object the point is 0,0.
int GetMousePoint(CLua& host, lua_State* state) {
    TPoint<float> point{0, 0};
    if (CKorvaneInput* input = host.Engine().Input()) point = input->GetMousePoint();
    lua_createtable(state, 0, 2);
    SetNumberField(state, -1, "x", point.x);
    SetNumberField(state, -1, "y", point.y);
    return 1;
}

CMultiTouchBase* Touch(CLua& host) {
    CKorvaneInput* input = host.Engine().Input();
    // Null when there is no input object. The raw pointer of the smart pointer from GetTouch is
    // used here without taking ownership.
    return input ? input->GetTouch().get() : nullptr;
}

int GetTouchCount(CLua& host, lua_State* state) {
    CMultiTouchBase* touch = Touch(host);
    // The count is zero when there is no touch object.
    lua_pushnumber(state, touch ? touch->GetTouchCount() : 0);
    return 1;
}

// The result maps each touch id to {x, y}, for example {[3]={x=10, y=20}}. An empty table is
// returned when there is no touch object.
int GetTouchPoint(CLua& host, lua_State* state) {
    lua_newtable(state);
    CMultiTouchBase* touch = Touch(host);
    if (!touch) return 1;
    for (const auto& [id, point] : touch->GetTouchPoints()) {
        lua_pushnumber(state, lua_Number(id));
        lua_createtable(state, 0, 2);
        SetNumberField(state, -1, "x", point.x);
        SetNumberField(state, -1, "y", point.y);
        // The stack holds result table, id, point table, so -3 is the result.
        lua_rawset(state, -3);
    }
    return 1;
}

int SetUseMultiTouch(CLua& host, lua_State* state) {
    int32_t count = 0;
    if (!ArgInt(state, 2, count)) {
        host.ReportBadArguments("setUseMultiTouch");
        return 0;
    }
    // The count is passed on as read; any range rule belongs to SetMaxTouches.
    if (CMultiTouchBase* touch = Touch(host)) touch->SetMaxTouches(count);
    return 0;
}

int SetUseTouchHold(CLua& host, lua_State* state) {
    // Only a real boolean is accepted; nil or a number is reported.
    if (lua_type(state, 2) != LUA_TBOOLEAN) {
        host.ReportBadArguments("setUseTouchHold");
        return 0;
    }
    if (CMultiTouchBase* touch = Touch(host)) touch->SetUseTouchHold(lua_toboolean(state, 2) != 0);
    return 0;
}

int SetFlickSensitivity(CLua& host, lua_State* state) {
    int32_t pixels = 0;
    if (!ArgInt(state, 2, pixels)) {
        host.ReportBadArguments("setFlickSensitivity");
        return 0;
    }
    if (CMultiTouchBase* touch = Touch(host)) touch->SetFlickSensitivity(pixels);
    return 0;
}

// overrideKey({key, status}): absent or −1 key means every code, absent or
// −1 status removes the override.
int OverrideKey(CLua& host, lua_State* state) {
    // Both default to -1, so an empty table, or fields of the wrong type, mean every code and
    // removal of the override.
    int32_t key = -1;
    int32_t status = -1;
    if (ArgTable(state, 2)) {
        FieldInt(state, 2, "key", key);
        FieldInt(state, 2, "status", status);
    }
    CKorvaneInput* input = host.Engine().Input();
    // Reported when the argument is no table, the key lies outside -1 to kKeyCodeCount-1, or
    // OverrideKey returns true. Short-circuiting keeps OverrideKey from running on bad arguments.
    // Without an input object a valid call does nothing.
    if (!ArgTable(state, 2) || key < -1 || key >= kKeyCodeCount || (input && input->OverrideKey(key, status))) {
        host.ReportBadArguments("overrideKey");
    }
    return 0;
}

// callShellExecute({file, option, block}): a document or address opens
// with the desktop's program for it; with an option the file is a program
// started with the option's words as its arguments.
int CallShellExecute(CLua& host, lua_State* state) {
    std::string file, option;
    bool block = false;
    if (!ArgTable(state, 2) || !FieldText(state, 2, "file", file)) {
        host.ReportBadArguments("callShellExecute");
        return 0;
    }
    FieldText(state, 2, "option", option);
    // block stays false when absent or not a boolean, and it is passed to LaunchProcess unchanged.
    FieldBool(state, 2, "block", block);
    std::vector<std::string> arguments;
    // The option is split at whitespace with no quoting, so "-a  b c" gives -a, b and c. File and
    // words are converted to UTF-8 before launch.
    std::istringstream words(ToUtf8(option));
    for (std::string word; words >> word;) arguments.push_back(word);
    // An absent or blank option opens the file with xdg-open. Otherwise the file itself is run
    // with the words as its arguments.
    if (arguments.empty()) {
        LaunchProcess("xdg-open", {ToUtf8(file)}, block);
    } else {
        LaunchProcess(ToUtf8(file), arguments, block);
    }
    return 0;
}

int WriteClipboard(CLua& host, lua_State* state) {
    std::string text;
    if (!ArgText(state, 2, text)) {
        host.ReportBadArguments("writeClipboard");
        return 0;
    }
    // The text is converted to UTF-8 before it reaches the clipboard.
    WriteClipboardText(ToUtf8(text));
    return 0;
}

// Maps Lua method names to bodies. Each body is wrapped by CallLuaMethod, which turns exceptions
// into Lua errors and raises them only after the body's C++ objects are gone.
const SLuaMethodEntry kMethods[] = {
    {"bindSurface", CallLuaMethod<BindSurface>},
    {"bindSurfaceAsync", CallLuaMethod<BindSurfaceAsync>},
    {"unbindSurface", CallLuaMethod<UnbindSurface>},
    {"clearSurfaceLoadQueue", CallLuaMethod<ClearSurfaceLoadQueue>},
    {"isLoadingSurface", CallLuaMethod<IsLoadingSurface>},
    {"isPush", CallLuaMethod<IsPush>},
    {"isDown", CallLuaMethod<IsDown>},
    {"isDownEdge", CallLuaMethod<IsDownEdge>},
    {"isUpEdge", CallLuaMethod<IsUpEdge>},
    {"isDecide", CallLuaMethod<IsDecide>},
    {"getMousePoint", CallLuaMethod<GetMousePoint>},
    {"getTouchCount", CallLuaMethod<GetTouchCount>},
    {"getTouchPoint", CallLuaMethod<GetTouchPoint>},
    {"setUseMultiTouch", CallLuaMethod<SetUseMultiTouch>},
    {"setUseTouchHold", CallLuaMethod<SetUseTouchHold>},
    {"setFlickSensitivity", CallLuaMethod<SetFlickSensitivity>},
    {"overrideKey", CallLuaMethod<OverrideKey>},
    {"callShellExecute", CallLuaMethod<CallShellExecute>},
    {"writeClipboard", CallLuaMethod<WriteClipboard>},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const SLuaMethodEntry> LuaMediaMethods() { return kMethods; }

}  // namespace korvane
