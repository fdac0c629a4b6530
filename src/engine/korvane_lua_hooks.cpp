// CKorvane: calling the Lua hooks a game set, and clearing a failing one.
#include <string>

#include "engine/korvane.h"

namespace korvane {

namespace {

const char* HookTitle(ELuaHook hook) {
    switch (hook) {
        case ELuaHook::EnterFrame: return "onEnterFrame";
        case ELuaHook::ClickWaitIn: return "onClickWaitIn";
        case ELuaHook::ClickWaitOut: return "onClickWaitOut";
        case ELuaHook::Save: return "onSave";
        case ELuaHook::Load: return "onLoad";
        case ELuaHook::DebugSkipOut: return "luaOnDebugSkipOut";  // as the report has always read
    }
    return "";
}

}  // namespace

bool CKorvane::CallLuaHook(ELuaHook hook, const std::string& file) {
    std::string& name = m_luaHooks.Of(hook);
    if (name.empty() || !m_luaHookCaller) return false;
    std::string error;
    if (!m_luaHookCaller(name, file, error)) return false;
    Log(kLevelError, std::string("[Lua] ") + HookTitle(hook) + " " + name + ": " + error);
    name.clear();
    return true;
}

}  // namespace korvane
