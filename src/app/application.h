// The engine program from its arguments to its exit status.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Runs the engine with `arguments` (argv without the program name) and
// returns the process exit status.
int RunApplication(const std::vector<std::string>& arguments);

}  // namespace korvane
