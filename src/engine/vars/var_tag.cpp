// CVarTag: the `var` tag's data form and the lookup of its built-in functions.
#include "engine/vars/var_tag.h"

#include <string_view>
#include <unordered_map>

#include "engine/vars/var_call.h"

namespace korvane {

namespace {

using CFunctionMap = std::unordered_map<std::string_view, void (*)(CVarCall&)>;

const CFunctionMap& Functions() {
    static const CFunctionMap functions = [] {
        CFunctionMap map;
        for (auto group : {VarTextFunctions(), VarEncodingFunctions(), VarSystemFunctions(), VarDisplayFunctions(),
                           VarFileFunctions()}) {
            for (const SVarFunction& function : group) map.emplace(function.name, function.run);
        }
        return map;
    }();
    return functions;
}

}  // namespace

void CVarTag::Run(CScriptBlock& command, IVarHost& host) {
    CVarCall call(command, host);
    if (const std::string* data = command.FindAttribute("data")) {
        try {
            call.Store().SetString(call.Name(), *data);
        } catch (const CScriptLimitError& limit) {
            call.LimitError(limit.Limit());
        }
        return;
    }
    auto found = Functions().find(call.Text("system"));
    if (found == Functions().end()) return;
    try {
        found->second(call);
    } catch (const CScriptLimitError& limit) {
        // A result too long for the store: reported like the functions' own errors.
        call.LimitError(limit.Limit());
    }
}

}  // namespace korvane
