// "pluto": persistence of plain Lua values to bytes and back.
//
// The bytes: one version byte (1), then one value. A value is a tag byte
// and its body: 0 nil; 1 false; 2 true; 3 a number (IEEE double, 8 bytes
// little-endian); 4 a string (uint32 little-endian length, the bytes);
// 5 a new table (the n-th table met, counting from 0; then key and value
// pairs, ended by a nil key); 6 a table met before (uint32 n: cycles and
// shared tables come back as one table); 7 a permanent (a plain value that
// names the object in the permanents table). Metatables are not kept.
#pragma once

#include <string>

#include "lua/lua_binding.h"

namespace korvane {

// Nesting deeper than this fails instead of exhausting the C stack.
constexpr int kMaxPlutoDepth = 200;

// Persists the value at `value`; `permanents` (0: none) maps objects that
// cannot be persisted (functions, userdata, threads) to plain names. True
// on failure with `error` set; the stack is left as it was.
bool PlutoPersist(lua_State* state, int permanents, int value, std::string& bytes, std::string& error);
// Pushes the value `bytes` hold; `permanents` (0: none) maps names back to
// objects. True on failure (nothing pushed) with `error` set; hostile
// bytes fail here, never crash.
bool PlutoUnpersist(lua_State* state, int permanents, const std::string& bytes, std::string& error);

}  // namespace korvane
