// LuaSocket opened into the engine's state: its C cores come linked in,
// its Lua modules from the system's Lua 5.1 folder.
#include "lua/lua_binding.h"

extern "C" {
int luaopen_socket_core(lua_State* state);
int luaopen_mime_core(lua_State* state);
}

namespace korvane {

namespace {

// The global table `name` = require(name), in protected mode.
int RequireModules(lua_State* state) {
    for (const char* name : {"socket", "mime"}) {
        lua_getglobal(state, "require");
        lua_pushstring(state, name);
        lua_call(state, 1, 1);
        lua_setglobal(state, name);
    }
    return 0;
}

}  // namespace

bool OpenLuaSocket(lua_State* state, std::string& error) {
    // The C cores through package.preload, so no library is searched for.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_pushcfunction(state, luaopen_socket_core);
    lua_setfield(state, -2, "socket.core");
    lua_pushcfunction(state, luaopen_mime_core);
    lua_setfield(state, -2, "mime.core");
    lua_pop(state, 1);
    // The Lua halves ("socket.lua", "mime.lua", "ltn12.lua") after the
    // state's own path.
    lua_getfield(state, -1, "path");
    lua_pushstring(state, ";" KORVANE_LUASOCKET_LUA_DIR "/?.lua");
    lua_concat(state, 2);
    lua_setfield(state, -2, "path");
    lua_pop(state, 1);
    lua_pushcfunction(state, RequireModules);
    if (lua_pcall(state, 0, 0, 0) == 0) return true;
    size_t size = 0;
    const char* text = lua_tolstring(state, -1, &size);
    error = text ? std::string(text, size) : std::string("cannot be opened");
    lua_pop(state, 1);
    return false;
}

}  // namespace korvane
