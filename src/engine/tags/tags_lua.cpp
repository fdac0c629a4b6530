// Lua tags: lua, calllua, callnative. None of them waits.
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "engine/native_plugins.h"
#include "engine/tags/tag_attributes.h"

namespace korvane {

namespace {

std::string NoLuaHostMessage() { return BuiltinEngineText("Luaが使用できません"); }

}  // namespace

// lua: nothing at run time; the block ran when its file was loaded.
void CKorvane::TagLua(CScriptBlock&, bool) {}

// calllua: calls the Lua function named by "function" (dotted names reach
// into tables) with the engine object and a table of every attribute.
void CKorvane::TagCallLua(CScriptBlock& command, bool) {
    if (!m_luaHost) {
        ReportError(kLevelError, command, NoLuaHostMessage());
        return;
    }
    std::string error;
    if (m_luaHost->CallFunction(AttrText(command, "function"), &command, error)) {
        ReportError(kLevelError, command, error);
    }
}

// callnative: calls `method` of the native library `module` (a file inside
// the game folder) with `param`; the text it returns goes into the variable
// named by `result` (the empty text when there is none).
void CKorvane::TagCallNative(CScriptBlock& command, bool) {
    if (!m_nativePlugins) m_nativePlugins = std::make_unique<CNativePlugins>(m_config.gameDataPath);
    std::string result;
    std::string error;
    if (m_nativePlugins->Call(AttrText(command, "module"), AttrText(command, "method"), AttrText(command, "param"),
                              result, error)) {
        ReportError(kLevelError, command, error);
    }
    if (HasAttr(command, "result")) m_variables->SetString(AttrText(command, "result"), result);
}

}  // namespace korvane
