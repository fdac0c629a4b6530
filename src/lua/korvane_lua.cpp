// CLua: the Lua state and the engine's calls into it.
#include "lua/korvane_lua.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "fs/charset.h"
#include "lua/lua_binding.h"

namespace korvane {

namespace {

constexpr const char* kClassName = "CLua";
constexpr const char* kObjectText = "Engine Object";

// Every engine object prints as the same fixed text.
int ObjectToString(lua_State* state) {
    lua_pushstring(state, kObjectText);
    return 1;
}

void RegisterMethods(lua_State* state, CLua* host, std::span<const SLuaMethodEntry> methods) {
    for (const SLuaMethodEntry& method : methods) {
        // Each method is a C closure whose single upvalue is the host. The method table must be at
        // the top of the stack.
        lua_pushlightuserdata(state, host);
        lua_pushcclosure(state, method.function, 1);
        lua_setfield(state, -2, method.name);
    }
}

// The "CLua" class: a metatable whose methods scripts reach with the colon
// syntax on the object every engine call passes first.
void RegisterClass(lua_State* state, CLua* host) {
    // The metatable is stored in the registry under the class name, which the constructor looks up
    // again for the engine object.
    luaL_newmetatable(state, kClassName);
    lua_newtable(state);
    // Later lists overwrite same-named methods of earlier ones.
    RegisterMethods(state, host, LuaScriptMethods());
    RegisterMethods(state, host, LuaStateMethods());
    RegisterMethods(state, host, LuaMediaMethods());
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, ObjectToString);
    lua_setfield(state, -2, "__tostring");
    lua_pushstring(state, kClassName);
    // A string __metatable makes getmetatable return the name and setmetatable fail, so scripts
    // cannot reach or swap the method table.
    lua_setfield(state, -2, "__metatable");
    lua_pop(state, 1);
}

std::string ErrorText(lua_State* state) {
    size_t size = 0;
    const char* text = lua_tolstring(state, -1, &size);
    // lua_tolstring gives null for an error object that is neither a string nor a number, such as
    // a table.
    std::string error = text ? std::string(text, size) : std::string("(error object is not a string)");
    lua_pop(state, 1);
    return error;
}

}  // namespace

CLua::CLua(CKorvane& engine) : m_engine(engine), m_self(LUA_NOREF), m_tagFilter(LUA_NOREF),
                              m_eventFilter(LUA_NOREF), m_logFilter(LUA_NOREF) {
    m_state = luaL_newstate();
    // luaL_newstate returns null when allocation fails, and nothing below can work without a
    // state.
    if (!m_state) throw std::bad_alloc();
    luaL_openlibs(m_state);
    RegisterClass(m_state, this);
    // The one engine object: a userdata of the class that holds nothing.
    lua_newuserdata(m_state, 1);
    luaL_getmetatable(m_state, kClassName);
    lua_setmetatable(m_state, -2);
    // The registry reference keeps the userdata alive for the state's life; PushSelf pushes it as
    // the first argument of every call.
    m_self = luaL_ref(m_state, LUA_REGISTRYINDEX);
    OpenPluto(m_state);
    std::string error;
    // A socket library failure is only logged, and the state stays usable.
    if (!OpenLuaSocket(m_state, error)) m_engine.Log(CKorvane::kLevelError, "[Lua] socket: " + error);
    // Lua posted to the debugging server: the chunk runs, then the named
    // function gets the remaining path segments as the attributes "1", "2",
    // …; the answer is what the function set with setHttpResponse.
    m_engine.SetLuaChunkRunner([this](const std::string& chunk, const std::string& function,
                                      const std::vector<std::string>& arguments, std::string& result) {
        m_lastError.clear();
        // RunChunk and CallFunction return true on failure with the error text in `result`, and
        // the runner passes that on as true.
        if (RunChunk(chunk, "=debug server", result)) return true;
        if (!function.empty()) {
            CScriptBlock attributes;
            for (size_t i = 0; i < arguments.size(); ++i) attributes.SetAttribute(std::to_string(i + 1), arguments[i]);
            if (CallFunction(function, &attributes, result)) return true;
        }
        // Success returns false with m_lastError as the answer. It was cleared at the start, so
        // text from an earlier call is not returned.
        result = m_lastError;
        return false;
    });
}

CLua::~CLua() {
    // The runner captures this, so it is removed before the state closes.
    m_engine.SetLuaChunkRunner(nullptr);
    lua_close(m_state);
}

void CLua::PushSelf() { lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_self); }

void CLua::Replace(int& reference, int index) {
    lua_pushvalue(m_state, index);
    // The new value is referenced before the old reference is released. A nil value gets
    // LUA_REFNIL, which is why the filters test both LUA_NOREF and LUA_REFNIL.
    int replacement = luaL_ref(m_state, LUA_REGISTRYINDEX);
    luaL_unref(m_state, LUA_REGISTRYINDEX, reference);
    reference = replacement;
}

bool CLua::HasLogFilter() const { return m_logFilter != LUA_NOREF && m_logFilter != LUA_REFNIL; }

bool CLua::ProtectedCall(int arguments, std::string& error) {
    // One result is always requested and no message handler is given, so the error text carries no
    // traceback. On success the result stays on the stack for the caller.
    if (lua_pcall(m_state, arguments, 1, 0) == 0) return false;
    error = ErrorText(m_state);
    return true;
}

int CLua::PopAnswer() {
    // A result that is not a number, nil included, answers 0.
    int answer = lua_type(m_state, -1) == LUA_TNUMBER ? ToInt32(lua_tonumber(m_state, -1)) : 0;
    lua_pop(m_state, 1);
    return answer;
}

bool CLua::RunChunk(const std::string& chunk, const std::string& chunkName, std::string& error) {
    if (luaL_loadbuffer(m_state, chunk.data(), chunk.size(), chunkName.c_str()) != 0) {
        error = ErrorText(m_state);
        return true;
    }
    if (ProtectedCall(0, error)) return true;
    lua_pop(m_state, 1);
    return false;
}

bool CLua::RunText(const std::string& text) {
    std::string error;
    // The text doubles as chunk name, so Lua's messages show it as [string "…"]. Only a failure
    // touches m_lastError.
    if (!RunChunk(text, text, error)) return false;
    m_lastError = std::move(error);
    return true;
}

// The name splits at "." (never inside a double-byte character) and is
// looked up through nested tables from the globals, without metamethods.
bool CLua::PushFunction(const std::string& name) {
    const ECharset charset = GetEngineCharset();
    lua_pushvalue(m_state, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (size_t pos = 0;; ++pos) {
        if (pos < name.size() && name[pos] != '.') {
            int trail = 0;
            // The trail bytes of a double-byte character are skipped, so a '.' byte inside one
            // never splits the name. A lead byte at the very end can push pos past the size, which
            // the min below clamps.
            if (IsLeadByte(uint8_t(name[pos]), charset, &trail)) pos += size_t(trail);
            continue;
        }
        // Each segment needs a table to look in. Example: "ui.menu.open" looks up globals.ui, then
        // .menu, then .open, and fails if ui or menu is not a table.
        if (!lua_istable(m_state, -1)) {
            lua_pop(m_state, 1);
            return false;
        }
        lua_pushlstring(m_state, name.data() + start, std::min(pos, name.size()) - start);
        lua_rawget(m_state, -2);
        // Replaces the parent with the value, so only one value is ever left on the stack. On
        // false nothing remains; on true only the function does.
        lua_remove(m_state, -2);
        if (pos >= name.size()) break;
        start = pos + 1;
    }
    if (lua_isfunction(m_state, -1)) return true;
    lua_pop(m_state, 1);
    return false;
}

bool CLua::CallFunction(const std::string& name, const CScriptBlock* attributes, std::string& error) {
    if (!PushFunction(name)) {
        error = m_lastError = BuiltinEngineText("指定されたfunctionが見つかりません");
        return true;
    }
    PushSelf();
    if (attributes) PushAttributeTable(m_state, *attributes);
    // Saved and restored around the call, since the function can run engine methods that call into
    // Lua again.
    const CScriptBlock* outer = m_callingCommand;
    // Reports from the function name the calllua tag (hooks have no name).
    m_callingCommand = attributes && !attributes->GetName().empty() ? attributes : nullptr;
    // The arguments are the engine object and, when given, the attribute table.
    bool failed = ProtectedCall(attributes ? 2 : 1, error);
    m_callingCommand = outer;
    if (failed) {
        m_lastError = error;
        return true;
    }
    lua_pop(m_state, 1);
    return false;
}

bool CLua::CallHook(const std::string& name, const std::string& file, std::string& error) {
    // Without a file the hook gets only the engine object.
    if (file.empty()) return CallFunction(name, nullptr, error);
    CScriptBlock argument;
    argument.SetAttribute("file", file);
    return CallFunction(name, &argument, error);
}

template <class Push>
bool CLua::CallFilter(Push pushArguments, int& answer, std::string& error) {
    PushSelf();
    // The filter function must already be on the stack; the lambda returns how many arguments it
    // pushed after the engine object.
    int arguments = 1 + pushArguments();
    if (ProtectedCall(arguments, error)) return true;
    answer = PopAnswer();
    return false;
}

bool CLua::FilterTag(const CScriptBlock& command, int& answer, std::string& error) {
    answer = 0;
    // The tag filter is a table of functions keyed by tag name. A tag with no function there gives
    // answer 0 and no error.
    if (m_tagFilter == LUA_NOREF || m_tagFilter == LUA_REFNIL) return false;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_tagFilter);
    lua_pushlstring(m_state, command.GetName().data(), command.GetName().size());
    lua_rawget(m_state, -2);
    lua_remove(m_state, -2);
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return CallFilter([&] {
        PushAttributeTable(m_state, command);
        return 1;
    }, answer, error);
}

bool CLua::FilterEvent(const CScriptBlock& handler, int& answer, std::string& error) {
    answer = 0;
    if (m_eventFilter == LUA_NOREF || m_eventFilter == LUA_REFNIL) return false;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_eventFilter);
    // The event filter is a single function, given the handler's name and its attribute table.
    return CallFilter([&] {
        lua_pushlstring(m_state, handler.GetName().data(), handler.GetName().size());
        PushAttributeTable(m_state, handler);
        return 2;
    }, answer, error);
}

bool CLua::FilterLog(const std::string& line, int& answer, std::string& error) {
    answer = 0;
    if (!HasLogFilter()) return false;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_logFilter);
    return CallFilter([&] {
        lua_pushlstring(m_state, line.data(), line.size());
        return 1;
    }, answer, error);
}

bool CLua::CallerFile(std::string& file, int& line) {
    lua_Debug record;
    // Level 0 is the running C method, so level 1 is the script function that called it.
    if (lua_getstack(m_state, 1, &record) == 0 || lua_getinfo(m_state, "Sl", &record) == 0) return false;
    // Only sources starting with '@' are files; chunks run from strings give no file.
    if (!record.source || record.source[0] != '@') return false;
    file = record.source + 1;
    line = record.currentline;
    return true;
}

void CLua::ReportError(const std::string& message) {
    if (m_callingCommand) {
        m_engine.ReportError(CKorvane::kLevelError, *m_callingCommand, message);
        return;
    }
    // Outside a calllua tag, the error is placed on a block named "lua". When the caller is a
    // file, its line goes in negated, with the file name as the spare.
    CScriptBlock where("lua", -1);
    std::string file;
    int line = 0;
    if (CallerFile(file, line)) {
        where.SetLine(-line);
        where.SetSpare(file);
    }
    m_engine.ReportError(CKorvane::kLevelError, where, message);
}

void CLua::ReportBadArguments(const char* method) {
    ReportError(std::string(method) + BuiltinEngineText("の引数が不正です"));
}

}  // namespace korvane
