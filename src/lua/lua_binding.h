// The small binding layer between Lua and the engine: methods of the
// "CLua" class as plain C functions, argument readers and value pushers.
// Only src/lua includes the Lua headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include <lua.hpp>

#include "lua/korvane_lua.h"
#include "script/script_block.h"

namespace korvane {

// A method body: (the host, the state; arguments from index 2, index 1 is
// the object). Returns the number of results, kRaiseError with the message
// on the stack top, or kCallChunk with a function on the stack top that
// the wrapper calls (its errors go on to the caller).
//
// Lua raises its errors with a long jump on Lua 5.1, which would skip the
// destructors of C++ objects: method bodies never raise Lua errors (they
// read arguments with the raw, non-raising calls below), and the wrapper
// raises the error after every C++ object of the body is gone.
using CLuaMethod = int (*)(CLua& host, lua_State* state);
constexpr int kRaiseError = -1;
constexpr int kCallChunk = -3;

template <CLuaMethod Method>
int CallLuaMethod(lua_State* state) {
    CLua* host = static_cast<CLua*>(lua_touserdata(state, lua_upvalueindex(1)));
    char message[512] = "";
    int results = 0;
    try {
        results = Method(*host, state);
    } catch (const std::exception& error) {
        std::snprintf(message, sizeof message, "%s", error.what());
        results = -2;
    }
    if (results == -2) {
        lua_pushstring(state, message);
        results = kRaiseError;
    }
    if (results == kRaiseError) return lua_error(state);
    if (results == kCallChunk) {
        lua_call(state, 0, 0);
        return 0;
    }
    return results;
}

struct SLuaMethodEntry {
    const char* name;
    lua_CFunction function;
};

// The methods by group, each defined in its own file, in registration order.
std::span<const SLuaMethodEntry> LuaScriptMethods();  // lua_methods_script.cpp
std::span<const SLuaMethodEntry> LuaStateMethods();   // lua_methods_state.cpp
std::span<const SLuaMethodEntry> LuaMediaMethods();   // lua_methods_media.cpp

// Argument readers: false (changing nothing) when the value at `index` is
// not of the wanted Lua type.
bool ArgText(lua_State* state, int index, std::string& text);
bool ArgInt(lua_State* state, int index, int32_t& number);
bool ArgTable(lua_State* state, int index);
bool ArgFunction(lua_State* state, int index);
// A number as a 32-bit integer: truncated, NaN 0, outside the range clamped.
int32_t ToInt32(lua_Number number);

// Raw (metamethod-free, so never raising) reads of a table field: true when
// `table[key]` holds a value of that type.
bool FieldText(lua_State* state, int table, const char* key, std::string& text);
bool FieldInt(lua_State* state, int table, const char* key, int32_t& number);
bool FieldBool(lua_State* state, int table, const char* key, bool& value);

// Pushes a table of every attribute of `command` as text fields.
void PushAttributeTable(lua_State* state, const CScriptBlock& command);
// Pushes the command-table form: command, line, parameter.
void PushCommandTable(lua_State* state, const CScriptBlock& command);
// Sets table[key] = value on the table at `table` (raw).
void SetTextField(lua_State* state, int table, const char* key, const std::string& value);
void SetNumberField(lua_State* state, int table, const char* key, lua_Number value);

// A tag built from the Lua value at `index` (a name, or a table whose key 1
// is the name and whose text keys are attributes; numbers as the decimal
// text of their floor). False when the value makes no tag.
bool BuildTag(CLua& host, lua_State* state, int index, CScriptBlock& tag);

// The "pluto" table: persist and unpersist of plain values (pluto.cpp).
void OpenPluto(lua_State* state);
// LuaSocket's modules, opened into the state (lua_socket.cpp). False when
// they could not be opened, with `error` set.
bool OpenLuaSocket(lua_State* state, std::string& error);

}  // namespace korvane
