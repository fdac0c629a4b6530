// The default line-breaking prohibition tables of message layers.
#pragma once

#include <string>
#include <unordered_set>

namespace korvane {

// Characters that may not begin a line: ! ? % ) ] } , . : ; and the
// full-width closing marks. Every full-width entry is held both as code
// page 932 and as UTF-8 bytes, so the table serves either character set.
std::unordered_set<std::string> DefaultProhibitHead();
// Characters that may not end a line: ( [ { and the full-width openers.
std::unordered_set<std::string> DefaultProhibitFoot();

}  // namespace korvane
