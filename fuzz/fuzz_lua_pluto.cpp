// Fuzz target: pluto.unpersist of hostile bytes; whatever it accepts must
// persist again to the same bytes.
#include <cstdint>
#include <string>

#include "lua/pluto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    static lua_State* state = [] {
        lua_State* created = luaL_newstate();
        luaL_openlibs(created);
        return created;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (PlutoUnpersist(state, 0, bytes, error)) {
        if (error.empty() || lua_gettop(state) != 0) __builtin_trap();
        return 0;
    }
    // Accepted bytes are a value: persisted again it has as many bytes or
    // fewer (a table may repeat a key, which the table keeps once).
    std::string again;
    if (PlutoPersist(state, 0, -1, again, error) || again.size() > bytes.size()) __builtin_trap();
    lua_settop(state, 0);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
