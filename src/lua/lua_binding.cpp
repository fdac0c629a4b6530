// The binding layer's argument readers, value pushers and tag builder.
#include "lua/lua_binding.h"

#include <cmath>
#include <limits>

#include "engine/korvane.h"

namespace korvane {

// Truncates toward zero and clamps, so 3.9 gives 3, -3.9 gives -3, 1e10 gives 2147483647 and NaN
// gives 0. The clamps come before the cast because converting an out-of-range double to int32_t is
// undefined behaviour.
int32_t ToInt32(lua_Number number) {
    if (std::isnan(number)) return 0;
    if (number <= lua_Number(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (number >= lua_Number(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(number);
}

// The exact type is checked rather than using lua_isstring, so a number is refused and is never
// converted in place. lua_tolstring with a size keeps embedded zero bytes.
bool ArgText(lua_State* state, int index, std::string& text) {
    if (lua_type(state, index) != LUA_TSTRING) return false;
    size_t size = 0;
    const char* bytes = lua_tolstring(state, index, &size);
    text.assign(bytes, size);
    return true;
}

// Only a real Lua number passes; a numeric string such as "5" is refused.
bool ArgInt(lua_State* state, int index, int32_t& number) {
    if (lua_type(state, index) != LUA_TNUMBER) return false;
    number = ToInt32(lua_tonumber(state, index));
    return true;
}

bool ArgTable(lua_State* state, int index) { return lua_type(state, index) == LUA_TTABLE; }

bool ArgFunction(lua_State* state, int index) { return lua_type(state, index) == LUA_TFUNCTION; }

namespace {

// Pushes table[key] without metamethods; `table` is an absolute index.
void RawField(lua_State* state, int table, const char* key) {
    lua_pushstring(state, key);
    lua_rawget(state, table);
}

// Turns a stack-relative index into an absolute one so it still names the same slot after keys are
// pushed. Pseudo-indices at or below LUA_REGISTRYINDEX stay as they are. With 5 values on the
// stack, -1 becomes 5.
int Absolute(lua_State* state, int index) { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1; }

// The decimal text of the floor of `number` (an integer in range as such).
std::string FloorText(lua_Number number) {
    // Floors first, then prints without a fraction: 2.7 gives "2" and -2.5 gives "-3". Values
    // within ±9e18 go through int64; larger magnitudes fall to "%.0f".
    const lua_Number floor = std::floor(number);
    if (std::isnan(floor)) return "0";
    if (floor >= -9.0e18 && floor <= 9.0e18) return std::to_string(int64_t(floor));
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", floor);
    return text;
}

}  // namespace

// Each field reader pushes the raw value, tests its type, then pops it, so the stack is left as it
// was whether or not the field matched.
bool FieldText(lua_State* state, int table, const char* key, std::string& text) {
    RawField(state, Absolute(state, table), key);
    bool found = ArgText(state, -1, text);
    lua_pop(state, 1);
    return found;
}

bool FieldInt(lua_State* state, int table, const char* key, int32_t& number) {
    RawField(state, Absolute(state, table), key);
    bool found = ArgInt(state, -1, number);
    lua_pop(state, 1);
    return found;
}

bool FieldBool(lua_State* state, int table, const char* key, bool& value) {
    RawField(state, Absolute(state, table), key);
    bool found = lua_type(state, -1) == LUA_TBOOLEAN;
    if (found) value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return found;
}

// The table index is made absolute before the key and value are pushed above it; otherwise -1
// would name the pushed key.
void SetTextField(lua_State* state, int table, const char* key, const std::string& value) {
    table = Absolute(state, table);
    lua_pushstring(state, key);
    lua_pushlstring(state, value.data(), value.size());
    lua_rawset(state, table);
}

void SetNumberField(lua_State* state, int table, const char* key, lua_Number value) {
    table = Absolute(state, table);
    lua_pushstring(state, key);
    lua_pushnumber(state, value);
    lua_rawset(state, table);
}

void PushAttributeTable(lua_State* state, const CScriptBlock& command) {
    // This is a size hint only, capped so the size_t count always fits in int.
    lua_createtable(state, 0, int(std::min<size_t>(command.Attributes().size(), 1 << 20)));
    for (const auto& [name, value] : command.Attributes()) {
        lua_pushlstring(state, name.data(), name.size());
        lua_pushlstring(state, value.data(), value.size());
        // The stack holds table, name, value, so -3 is the new table.
        lua_rawset(state, -3);
    }
}

void PushCommandTable(lua_State* state, const CScriptBlock& command) {
    lua_createtable(state, 0, 3);
    SetTextField(state, -1, "command", command.GetName());
    SetNumberField(state, -1, "line", command.GetLine());
    lua_pushstring(state, "parameter");
    PushAttributeTable(state, command);
    lua_rawset(state, -3);
}

bool BuildTag(CLua& host, lua_State* state, int index, CScriptBlock& tag) {
    index = Absolute(state, index);
    std::string name;
    if (lua_type(state, index) == LUA_TSTRING) {
        ArgText(state, index, name);
    } else if (lua_type(state, index) == LUA_TTABLE) {
        // Key 1 must hold text; a table without it makes no tag.
        lua_rawgeti(state, index, 1);
        bool named = ArgText(state, -1, name);
        lua_pop(state, 1);
        if (!named) return false;
        lua_pushnil(state);
        // lua_next walks every pair. Non-text keys, including the name at key 1, are skipped, and
        // values other than text or numbers are dropped. So {"se", vol=80.6, loop=true} gives the
        // name se and vol "80".
        while (lua_next(state, index) != 0) {
            // Only text keys: converting another key in place would derail lua_next.
            if (lua_type(state, -2) == LUA_TSTRING) {
                std::string key;
                ArgText(state, -2, key);
                if (lua_type(state, -1) == LUA_TSTRING) {
                    std::string value;
                    ArgText(state, -1, value);
                    tag.SetAttribute(key, std::move(value));
                } else if (lua_type(state, -1) == LUA_TNUMBER) {
                    tag.SetAttribute(key, FloorText(lua_tonumber(state, -1)));
                }
            }
            // Pops only the value, keeping the key that the next lua_next call needs.
            lua_pop(state, 1);
        }
    } else {
        return false;
    }
    // An empty name from either form is refused.
    if (name.empty()) return false;
    tag.SetName(std::move(name));
    // In debug mode a tag from a Lua file points into that file.
    tag.SetLine(-1);
    std::string file;
    int line = 0;
    if (host.Engine().DebugMode() != 0 && host.CallerFile(file, line)) {
        tag.SetLine(-line);
        tag.SetSpare(file);
    }
    return true;
}

}  // namespace korvane
