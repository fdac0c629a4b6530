// CKorvane: the engine's side of the Lua host: attaching it, the tag and
// event filters, the end of a debug skip and the random generator Lua draws from.
#include "engine/korvane.h"

#include "engine/vars/korvane_var_host.h"

namespace korvane {

void CKorvane::SetLuaHost(std::unique_ptr<ILuaHost> host) {
    m_luaHost = std::move(host);
    ILuaHost* lua = m_luaHost.get();
    if (!lua) {
        m_scripts.SetLuaRunner(nullptr);
        SetLuaHookCaller(nullptr);
        return;
    }
    // A lua block is one chunk named by its own text.
    m_scripts.SetLuaRunner([lua](const std::string& script) {
        std::string error;
        return lua->RunChunk(script, script, error) ? error : std::string();
    });
    SetLuaHookCaller([lua](const std::string& function, const std::string& file, std::string& error) {
        return lua->CallHook(function, file, error);
    });
}

bool CKorvane::FilterTagThroughLua(const CScriptBlock& command) {
    if (!m_luaHost || command.GetLine() < 0) return false;
    int answer = 0;
    std::string error;
    if (m_luaHost->FilterTag(command, answer, error)) {
        Log(kLevelError, "[Lua] TagFilter " + command.GetName() + ": " + error);
        return false;
    }
    return answer != 0;
}

// Any non-zero answer cancels the event; 2 tells the dispatcher it was handled.
bool CKorvane::FilterEventThroughLua(const CScriptBlock& handler, bool& handled) {
    if (!m_luaHost) return false;
    int answer = 0;
    std::string error;
    if (m_luaHost->FilterEvent(handler, answer, error)) {
        Log(kLevelError, "[Lua] EventFilter " + handler.GetName() + ": " + error);
        return false;
    }
    handled = answer == 2;
    return answer != 0;
}

void CKorvane::EndDebugSkip() {
    m_debugSkipTarget = -1;
    CallLuaHook(ELuaHook::DebugSkipOut);
}

int32_t CKorvane::DrawRandom() { return m_varHost->DrawRandom(); }

}  // namespace korvane
