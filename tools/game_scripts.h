// The scenario files of the game the tool's process is set up for.
#pragma once

#include <set>
#include <string>

namespace korvane {

// Every ".iet" file below the game folder (the current directory) and in
// the root pack, named as scripts name them: relative, `\` separated,
// engine text. Unreadable folders are skipped rather than ending the walk.
std::set<std::string> GameScriptNames();

}  // namespace korvane
