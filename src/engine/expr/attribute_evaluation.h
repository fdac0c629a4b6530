// Evaluation of tag attribute values that begin with dollar signs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/expr/compute.h"

namespace korvane {

// How many `$` the value begins with.
size_t LeadingDollarCount(std::string_view value);

// A value beginning with k dollar signs loses them and is passed through
// Compute k times, each pass evaluating the previous result ("$$f.name"
// reads the variable whose name f.name holds). Other values come back
// unchanged.
std::string EvaluateAttribute(CCompute& compute, std::string_view value);

}  // namespace korvane
