// korvane-tool eval: evaluates an expression as a tag attribute would.
#include <cstdio>

#include "tool_command.h"

namespace korvane {

int RunEvalCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("eval");
    if (WantsHelp(arguments)) return PrintHelp(command);
    std::fprintf(stderr, "korvane-tool eval: the expression evaluator is not built yet\n");
    return kToolFailed;
}

}  // namespace korvane
