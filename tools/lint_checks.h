// The checks of korvane-tool lint over the parsed scenario files of a game.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/script_store.h"
#include "lint_findings.h"

namespace korvane {

class CLintChecks {
public:
    // `store` holds every scenario file named in `files` (store keys).
    CLintChecks(CScriptStore& store, std::vector<std::string> files);

    // Every finding of every file, files in the given order, lines ascending.
    std::vector<SLintFinding> Run();

private:
    void CollectMacros();
    void CheckScript(const std::string& name, const SParsedScript& script, std::vector<SLintFinding>& findings);
    void CheckParserWarnings(const std::string& name, const SParsedScript& script,
                             std::vector<SLintFinding>& findings);
    // Each check returns a message, empty when the command passes.
    std::string CheckTagName(const CScriptBlock& command) const;
    std::vector<std::string> CheckAttributes(const CScriptBlock& command) const;
    std::vector<std::string> CheckFiles(const CScriptBlock& command) const;
    std::string CheckPosition(const std::string& current, const CScriptBlock& command);

    CScriptStore& m_store;
    std::vector<std::string> m_files;
    std::set<std::string> m_macros;
    bool m_anyLabelIsMacro = false;  // a macro file is named by an expression
};

}  // namespace korvane
