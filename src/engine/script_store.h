// The script store: every loaded scenario's commands and labels, loaded on
// first use and kept until everything is reloaded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "script/parsed_script.h"

namespace korvane {

class CScriptStore {
public:
    // Reports a parser warning or a load-time Lua failure (level, text).
    using CLogFunction = std::function<void(int level, const std::string& text)>;
    // Runs the Lua chunk of a "lua" block when its file loads; returns an
    // error text, empty on success. Without one the blocks are skipped.
    using CLuaFunction = std::function<std::string(const std::string& script)>;

    void SetLog(CLogFunction log) { m_log = std::move(log); }
    void SetLuaRunner(CLuaFunction lua) { m_lua = std::move(lua); }

    // Makes sure the script `name` is loaded: as named, else with ".iet"
    // appended, in which case `name` is completed in place. True on failure.
    bool LoadScript(std::string& name);

    // The loaded script, or null.
    const SParsedScript* Find(const std::string& name) const;

    // Drops every loaded script.
    void Clear() { m_scripts.clear(); }

private:
    std::map<std::string, std::unique_ptr<SParsedScript>> m_scripts;
    CLogFunction m_log;
    CLuaFunction m_lua;
};

}  // namespace korvane
