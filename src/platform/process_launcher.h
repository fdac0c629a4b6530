// Starting another program or opening a document, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Starts `program` (looked up on PATH) with `arguments` as its argument
// vector; with `wait` returns when it has ended. True on failure.
bool LaunchProcess(const std::string& program, const std::vector<std::string>& arguments, bool wait);

}  // namespace korvane
