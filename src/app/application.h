// The engine program from its arguments to its exit status.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Runs the engine with `arguments` (argv without the program name) and
// returns the process exit status.
int RunApplication(const std::vector<std::string>& arguments);

// The window caption until the game sets its own: the name of the game
// folder (UTF-8, as the folder is given).
std::string DefaultWindowCaption(const std::string& gameFolder);

}  // namespace korvane
