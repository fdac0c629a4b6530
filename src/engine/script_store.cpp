// The script store: loaded scenarios, their commands and labels.
#include "engine/script_store.h"

#include "fs/encoding.h"
#include "fs/korvane_pack_file.h"
#include "script/compiled_script.h"
#include "script/korvane_parser.h"

namespace korvane {

namespace {

// Appended when the name as given is neither stored nor openable.
constexpr std::string_view kScriptExtension = ".iet";

}  // namespace

const SParsedScript* CScriptStore::Find(const std::string& name) const {
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? nullptr : it->second.get();
}

bool CScriptStore::LoadScript(std::string& name) {
    // Already loaded: success without reloading.
    if (m_scripts.count(name)) return false;
    std::string completed = name + std::string(kScriptExtension);
    // Loaded earlier under the completed name, so the caller gets that key for later Find calls.
    if (m_scripts.count(completed)) {
        name = completed;
        return false;
    }
    CKorvanePackFile file;
    // Open reads as failing when true: the given name is tried first, and `name` is completed only
    // when the completed one opens.
    if (file.Open(name)) {
        if (file.Open(completed)) return true;
        name = completed;
    }
    std::string bytes;
    // A read failure stores nothing, so a later call tries the file again.
    if (!ReadWholeFile(file, bytes)) return true;

    auto script = std::make_unique<SParsedScript>();
    if (IsCompiledScript(bytes)) {
        ReadCompiledScript(bytes, *script);
    } else {
        *script = CKorvaneParser().Parse(bytes);
    }
    // Lua blocks run once, when their file loads; at run time "lua" does nothing.
    for (CScriptBlock& command : script->commands) {
        if (command.GetName() != "lua") continue;
        if (m_lua) {
            std::string error = m_lua(command.Attribute("script"));
            if (!error.empty() && m_log) {
                m_log(1, name + "(" + std::to_string(command.GetLine()) + "): [Lua] " + error);
            }
        }
        // The chunk is blanked whether or not a runner is set, so the stored command carries no
        // Lua text to run again.
        command.SetAttribute("script", "");
    }
    // Stored under the possibly completed name, which also prefixes each logged warning.
    const SParsedScript& stored = *(m_scripts[name] = std::move(script));
    if (m_log) {
        for (const std::string& warning : stored.warnings) m_log(1, name + warning);
    }
    return false;
}

}  // namespace korvane
