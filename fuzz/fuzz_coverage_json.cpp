// Fuzz target: the route-coverage file reader. Whatever it accepts must
// write back to a file that reads the same and writes the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/coverage_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SRunCoverage coverage;
    std::string error;
    if (!ReadCoverageJson(bytes, coverage, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const std::string written = CoverageToJson(coverage);
    SRunCoverage again;
    if (!ReadCoverageJson(written, again, error)) __builtin_trap();
    if (CoverageToJson(again) != written) __builtin_trap();
    return 0;
}
