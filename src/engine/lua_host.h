// ILuaHost: what the engine core asks of the Lua host (src/lua/). The
// engine never includes Lua headers; the host is attached by whoever builds
// the engine (the main window) and owned by it from then on.
#pragma once

#include <string>

#include "script/script_block.h"

namespace korvane {

class ILuaHost {
public:
    virtual ~ILuaHost() = default;

    // Runs `chunk` as one Lua chunk named `chunkName`. True on failure with
    // `error` set to the Lua message.
    virtual bool RunChunk(const std::string& chunk, const std::string& chunkName, std::string& error) = 0;
    // Calls the global function `name` (dotted: nested tables) with the
    // engine object and, when `attributes` is not null, a table of its
    // attributes. True on failure with `error` set.
    virtual bool CallFunction(const std::string& name, const CScriptBlock* attributes, std::string& error) = 0;
    // The hook call of lua_hooks.h: `file` empty calls with the engine
    // object only, otherwise with one table whose "file" holds it.
    virtual bool CallHook(const std::string& name, const std::string& file, std::string& error) = 0;

    // The filters. Each returns true when the filter ran and failed
    // (`error` set); `answer` is the number the filter returned (0 when
    // no filter is set or it returned no number).
    virtual bool FilterTag(const CScriptBlock& command, int& answer, std::string& error) = 0;
    virtual bool FilterEvent(const CScriptBlock& handler, int& answer, std::string& error) = 0;
    virtual bool FilterLog(const std::string& line, int& answer, std::string& error) = 0;
    virtual bool HasLogFilter() const = 0;
};

}  // namespace korvane
