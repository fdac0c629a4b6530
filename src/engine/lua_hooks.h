// The Lua hooks an engine core holds: the function names a game set from
// Lua (saved with every game save) and the caller the Lua host installs.
#pragma once

#include <functional>
#include <string>

namespace korvane {

enum class ELuaHook { EnterFrame, ClickWaitIn, ClickWaitOut, Save, Load, DebugSkipOut };

// The names are in the engine character set; an empty name is no hook.
struct SLuaHookNames {
    std::string enterFrame;    // "onEnterFrame"
    std::string clickWaitIn;   // "onClickWaitIn"
    std::string clickWaitOut;  // "onClickWaitOut"
    std::string save;          // "onSave"
    std::string load;          // "onLoad"
    std::string debugSkipOut;  // "onDebugSkipOut"

    std::string& Of(ELuaHook hook) {
        switch (hook) {
            case ELuaHook::EnterFrame: return enterFrame;
            case ELuaHook::ClickWaitIn: return clickWaitIn;
            case ELuaHook::ClickWaitOut: return clickWaitOut;
            case ELuaHook::Save: return save;
            case ELuaHook::Load: return load;
            case ELuaHook::DebugSkipOut: return debugSkipOut;
        }
        return enterFrame;
    }
};

// Calls the global Lua function `function`. `file` is empty for hooks
// without an argument; otherwise the call gets one table whose key "file"
// holds it. True on failure with `error` set to the Lua error text.
using CLuaHookCaller = std::function<bool(const std::string& function, const std::string& file, std::string& error)>;

}  // namespace korvane
