// korvane-tool parse: what a scenario file compiles to, as JSON.
#include <cstdio>

#include "tool_command.h"

namespace korvane {

int RunParseCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("parse");
    if (WantsHelp(arguments)) return PrintHelp(command);
    std::fprintf(stderr, "korvane-tool parse: the scenario parser is not built yet\n");
    return kToolFailed;
}

}  // namespace korvane
