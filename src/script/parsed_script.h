// SParsedScript: what one script file compiles to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/script_block.h"

namespace korvane {

struct SParsedScript {
    // In source order; a command's index is its address for jumps.
    std::vector<CScriptBlock> commands;
    // Label name (without the asterisk) → index of the command after the
    // label line; a name defined twice keeps the later index.
    std::map<std::string, int32_t> labels;
    // Each "(" + line + "): " + message, in the engine character set.
    std::vector<std::string> warnings;
};

}  // namespace korvane
