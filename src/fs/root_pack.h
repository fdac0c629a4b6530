// The process-wide path of the root pack archive.
#pragma once

#include <string>

namespace korvane {

// Initially "root.pfs"; start-up sets it once, before any game file opens.
std::string GetRootPackPath();
void SetRootPackPath(const std::string& path);

}  // namespace korvane
