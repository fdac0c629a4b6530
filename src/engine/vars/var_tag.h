// CVarTag: the `var` tag, which sets a variable or runs one of the built-in functions named by `system`.
#pragma once

#include "engine/vars/var_host.h"
#include "script/script_block.h"

namespace korvane {

class CVarTag {
public:
    // With a "data" attribute: SetString(name, data). Otherwise the function
    // named by "system" writes its result into the variable "name" (or its
    // NAME.member variables); an unknown or missing "system" does nothing.
    // Attributes are already evaluated. Errors go to the host's report and
    // leave the variables unchanged.
    static void Run(CScriptBlock& command, IVarHost& host);
};

}  // namespace korvane
