// CVarCall: one run of a var function, with the attribute readings every function shares.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/expr/korvane_variables.h"
#include "engine/script_limits.h"
#include "engine/vars/var_host.h"
#include "script/script_block.h"

namespace korvane {

class CVarCall {
public:
    CVarCall(const CScriptBlock& command, IVarHost& host);

    // The "name" attribute: the variable that receives the result.
    const std::string& Name() const { return m_name; }
    // Name() + "." + member, the variables of arrays and records.
    std::string Member(std::string_view member) const;

    bool Has(std::string_view attribute) const { return m_command.HasAttribute(attribute); }
    // The empty text when absent.
    std::string_view Text(std::string_view attribute) const;
    std::string_view TextOr(std::string_view attribute, std::string_view fallback) const;
    // Present and not "0".
    bool IsSet(std::string_view attribute) const;
    // The decimal integer of the attribute (0 when absent).
    int32_t Int(std::string_view attribute) const;

    CKorvaneVariables& Store() { return m_host.Variables(); }
    IVarHost& Host() { return m_host; }
    // Reports `utf8Message` (converted to the engine character set) as an
    // error of the var tag.
    void Error(std::string_view utf8Message);
    // Reports that `limit` was reached, as an error of the var tag.
    void LimitError(ELimit limit);

private:
    const CScriptBlock& m_command;
    IVarHost& m_host;
    std::string m_name;
};

// One built-in function of the var tag.
struct SVarFunction {
    std::string_view name;
    void (*run)(CVarCall& call);
};

// The functions by group, each defined in its own file.
std::span<const SVarFunction> VarTextFunctions();      // var_functions_text.cpp
std::span<const SVarFunction> VarEncodingFunctions();  // var_functions_encoding.cpp
std::span<const SVarFunction> VarSystemFunctions();    // var_functions_system.cpp
std::span<const SVarFunction> VarDisplayFunctions();   // var_functions_display.cpp
std::span<const SVarFunction> VarFileFunctions();      // var_functions_file.cpp

}  // namespace korvane
