// Evaluation of tag attribute values that begin with dollar signs.
#include "engine/expr/attribute_evaluation.h"

namespace korvane {

size_t LeadingDollarCount(std::string_view value) {
    size_t count = 0;
    while (count < value.size() && value[count] == '$') ++count;
    return count;
}

std::string EvaluateAttribute(CCompute& compute, std::string_view value) {
    size_t passes = LeadingDollarCount(value);
    if (passes == 0) return std::string(value);
    std::string text = compute.Compute(value.substr(passes));
    // An empty text stays empty through every further pass.
    for (size_t i = 1; i < passes && !text.empty(); ++i) text = compute.Compute(text);
    return text;
}

}  // namespace korvane
